#include "platform/PackageDatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Identity = std::pair<quint64, quint64>;

Identity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// A descriptor closed with its scope.
class DatabaseFd
{
public:
    explicit DatabaseFd(int fd = -1) : m_fd(fd) {}
    ~DatabaseFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DatabaseFd(DatabaseFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    DatabaseFd &operator=(DatabaseFd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    DatabaseFd(const DatabaseFd &) = delete;
    DatabaseFd &operator=(const DatabaseFd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

const QByteArray kInfo = QByteArrayLiteral("/var/lib/dpkg/info");
const QByteArray kStatus = QByteArrayLiteral("/var/lib/dpkg/status");
// A change of the info folder this close to its reading may share the
// folder's time stamp with an earlier one: such a reading is not trusted.
constexpr qint64 kRacyNanoseconds = 50'000'000;
// Deep enough for any real tree.
constexpr int kMaxAncestors = 256;
// The folders of the state trees known by identity: far more than dpkg's and
// apt's hold; a folder beyond is still found by walking up from it.
constexpr qsizetype kMaxStateFolders = 100'000;

// A listed item by its folder's identity and its own name.
struct FolderName {
    Identity folder;
    QByteArray name;
    bool operator==(const FolderName &other) const { return folder == other.folder && name == other.name; }
};

size_t qHash(const FolderName &key, size_t seed = 0)
{
    return qHashMulti(seed, key.folder.first, key.folder.second, key.name);
}

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_nsec);
}

// The folder `machine` (an absolute machine path) of the tree at `root`,
// reached through its links as the system would, but never leaving the tree.
DatabaseFd openInTree(int root, const QByteArray &machine)
{
    QByteArray relative = machine;
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    if (relative.isEmpty())
        relative = ".";
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof(how));
    if (fd >= 0 || errno != ENOSYS)
        return DatabaseFd(int(fd));
    // An older kernel: links are followed as the system follows them.
    return DatabaseFd(::openat(root, relative.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The folder holding the machine path `key` of the tree at `root` (empty for
// the machine's own), reached as the system inside the tree reaches it.
DatabaseFd openFolderOf(const QString &root, const QByteArray &key)
{
    const qsizetype slash = key.lastIndexOf('/');
    if (!key.startsWith('/') || key.size() < 2 || slash == key.size() - 1)
        return DatabaseFd();
    const DatabaseFd top(
        ::open(root.isEmpty() ? "/" : QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return top.valid() ? openInTree(top.get(), slash == 0 ? QByteArrayLiteral("/") : key.left(slash)) : DatabaseFd();
}

// Calls `visit` with the identity of `folder` and of every folder above it,
// up to "/" (or until `visit` says stop).
template <typename Visit>
void walkUp(int folder, Visit visit)
{
    DatabaseFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    Identity previous{};
    for (int depth = 0; current.valid() && depth < kMaxAncestors; ++depth) {
        struct stat st {};
        if (::fstat(current.get(), &st) != 0)
            return;
        const Identity id = identityOf(st);
        if (depth > 0 && id == previous)
            return; // "/" is its own parent
        if (!visit(id))
            return;
        previous = id;
        current = DatabaseFd(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

// Every folder of the tree open on `folder` (of status `self`) on its own
// file system, by identity, links not followed.
void addTree(int folder, const struct stat &self, QSet<Identity> &into, int depth, qsizetype &budget)
{
    into.insert(identityOf(self));
    if (depth >= kMaxAncestors || --budget <= 0)
        return;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        DatabaseFd child(::openat(::dirfd(dir), entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (child.valid() && ::fstat(child.get(), &st) == 0 && st.st_dev == self.st_dev)
            addTree(child.get(), st, into, depth + 1, budget);
    }
    ::closedir(dir);
}

// A file's name and status as a stamp holds them.
void appendStatus(QByteArray &out, const char *name, const struct stat &st, qint64 &newest)
{
    const qint64 fields[] = {qint64(st.st_ino),          qint64(st.st_size),        qint64(st.st_mtim.tv_sec),
                             qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)};
    out.append(name);
    out.append('\0');
    out.append(reinterpret_cast<const char *>(fields), sizeof(fields));
    newest = std::max({newest, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)});
}

// Installed-Size (KiB) of every installed package in dpkg's status file, in
// bytes, by name and by name and architecture.
QHash<QString, qint64> installedSizes(const QByteArray &status)
{
    QHash<QString, qint64> sizes;
    QByteArray package, architecture, state;
    std::optional<qint64> kib;
    const auto finish = [&] {
        if (!package.isEmpty() && kib && state.endsWith(" installed")) {
            const QString name = QString::fromUtf8(package);
            sizes.insert(name + QLatin1Char(':') + QString::fromUtf8(architecture), *kib * 1024);
            if (!sizes.contains(name))
                sizes.insert(name, *kib * 1024);
        }
        package.clear();
        architecture.clear();
        state.clear();
        kib.reset();
    };
    const auto value = [](const QByteArray &line, qsizetype colon) { return line.mid(colon + 1).trimmed(); };
    for (const QByteArray &line : status.split('\n')) {
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue; // a field's continuation
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray field = line.left(colon);
        if (field == "Package") {
            package = value(line, colon);
        } else if (field == "Architecture") {
            architecture = value(line, colon);
        } else if (field == "Status") {
            state = value(line, colon);
        } else if (field == "Installed-Size") {
            bool ok = false;
            const qint64 n = value(line, colon).toLongLong(&ok);
            if (ok && n >= 0)
                kib = n;
        }
    }
    finish();
    return sizes;
}

// Whether `text` names `path` as a whole path (not the start of a longer name).
bool namesPath(const QByteArray &text, const QByteArray &path)
{
    static const QByteArray nameCharacters = QByteArrayLiteral("._+-@~");
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        if (end == text.size())
            return true;
        const char next = text.at(end);
        const bool nameGoesOn = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')
            || (next >= '0' && next <= '9') || nameCharacters.contains(next);
        if (!nameGoesOn)
            return true;
    }
    return false;
}

} // namespace

struct PackageDatabase::Snapshot {
    struct Entry {
        QByteArray path;
        quint32 package;
    };
    bool available = false;
    std::vector<Entry> entries; // sorted by path
    std::vector<QString> packages;
    QSet<QString> names;                 // package names, with and without the architecture
    QHash<Identity, quint32> listed;     // every listed item, by identity
    QHash<FolderName, quint32> byFolder; // every listed item, by its folder's identity and name
    QSet<Identity> holders;              // the folders on the way to a listed item or to state
    QSet<Identity> state;                // the package managers' state folders
    QSet<Identity> stateTrees;           // every folder inside those
    std::vector<QByteArray> stateText;   // the machine paths of those present
    QHash<QString, qint64> installedBytes;

    bool holdsByText(const QByteArray &key) const;
    bool holdsByIdentity(int folder, const QByteArray &name, const struct stat &item) const;
    std::optional<quint32> packageAt(int folder, const QByteArray &name, const struct stat &item) const;
};

bool PackageDatabase::Snapshot::holdsByText(const QByteArray &key) const
{
    if (key.isEmpty() || key == "/")
        return true;
    for (const QByteArray &state : stateText)
        if (key == state || key.startsWith(state + '/') || state.startsWith(key + '/'))
            return true;
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const Entry &e, const QByteArray &k) { return e.path < k; });
    if (it == entries.end())
        return false;
    if (it->path == key)
        return true;
    // Entries below the path sort right behind it, after any sibling whose
    // name only starts like it ("vim-addons" before "vim/"): look for the
    // first entry not before "path/".
    const QByteArray below = key + '/';
    const auto child =
        std::lower_bound(it, entries.end(), below, [](const Entry &e, const QByteArray &k) { return e.path < k; });
    return child != entries.end() && child->path.startsWith(below);
}

std::optional<quint32> PackageDatabase::Snapshot::packageAt(int folder, const QByteArray &name,
                                                            const struct stat &item) const
{
    if (const auto it = listed.constFind(identityOf(item)); it != listed.cend())
        return *it;
    struct stat folderStatus {};
    if (folder < 0 || ::fstat(folder, &folderStatus) != 0)
        return std::nullopt;
    if (const auto it = byFolder.constFind(FolderName{identityOf(folderStatus), name}); it != byFolder.cend())
        return *it;
    return std::nullopt;
}

bool PackageDatabase::Snapshot::holdsByIdentity(int folder, const QByteArray &name, const struct stat &item) const
{
    const Identity id = identityOf(item);
    if (state.contains(id) || (S_ISDIR(item.st_mode) && (holders.contains(id) || stateTrees.contains(id))))
        return true;
    if (packageAt(folder, name, item))
        return true;
    struct stat folderStatus {};
    if (folder >= 0 && ::fstat(folder, &folderStatus) == 0 && stateTrees.contains(identityOf(folderStatus)))
        return true;
    bool inState = false;
    if (!state.isEmpty() && folder >= 0)
        walkUp(folder, [&](const Identity &above) {
            inState = state.contains(above);
            return !inState;
        });
    return inState;
}

bool PackageDatabase::Stamp::operator==(const Stamp &other) const
{
    return present == other.present && device == other.device && inode == other.inode
        && nanoseconds(modified) == nanoseconds(other.modified) && nanoseconds(changed) == nanoseconds(other.changed)
        && states == other.states && files == other.files;
}

PackageDatabase::PackageDatabase(QString root, Changes changes) : m_root(QDir::cleanPath(root)), m_changes(changes)
{
    if (root.isEmpty() || m_root == QLatin1String("/"))
        m_root.clear();
}

PackageDatabase::~PackageDatabase() = default;

PackageDatabase &PackageDatabase::system()
{
    static PackageDatabase database;
    return database;
}

const QStringList &PackageDatabase::stateFolders()
{
    static const QStringList folders{
        QStringLiteral("/var/lib/dpkg"),      QStringLiteral("/var/lib/apt"),   QStringLiteral("/var/cache/apt"),
        QStringLiteral("/var/cache/debconf"), QStringLiteral("/var/lib/ucf"),   QStringLiteral("/var/lib/rpm"),
        QStringLiteral("/var/lib/flatpak"),   QStringLiteral("/var/lib/snapd"),
    };
    return folders;
}

PackageDatabase::Stamp PackageDatabase::stampNow() const
{
    // The state folders count too: one made after the reading is protected.
    Stamp stamp;
    struct stat st {};
    // A link in place of the info folder is no database.
    const QByteArray info = QFile::encodeName(m_root).append(kInfo);
    if (::lstat(info.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        stamp.present = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.modified = st.st_mtim;
        stamp.changed = st.st_ctim;
        stamp.newest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
        // A list written in place changes none of the folder's times.
        const int folder = ::open(info.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (DIR *dir = folder >= 0 ? ::fdopendir(folder) : nullptr) {
            while (const dirent *entry = ::readdir(dir)) {
                const qsizetype length = qsizetype(std::strlen(entry->d_name));
                struct stat list {};
                if (length > 5 && std::strcmp(entry->d_name + length - 5, ".list") == 0
                    && ::fstatat(::dirfd(dir), entry->d_name, &list, AT_SYMLINK_NOFOLLOW) == 0)
                    appendStatus(stamp.files, entry->d_name, list, stamp.newest);
            }
            ::closedir(dir);
        } else if (folder >= 0) {
            ::close(folder);
        }
    }
    if (::lstat(QFile::encodeName(m_root).append(kStatus).constData(), &st) == 0)
        appendStatus(stamp.files, "status", st, stamp.newest);
    for (const QString &state : stateFolders()) {
        const bool present = ::stat(QFile::encodeName(m_root + state).constData(), &st) == 0;
        stamp.states.push_back(present ? quint64(st.st_ino) : 0);
    }
    return stamp;
}

std::vector<ChangeWatch::Target> PackageDatabase::watchTargets() const
{
    const QByteArray root = QFile::encodeName(m_root);
    std::vector<ChangeWatch::Target> targets{{root + kInfo, QByteArrayLiteral(".list")}, {root + kStatus, {}}};
    for (const QString &state : stateFolders())
        targets.push_back({root + QFile::encodeName(state), {}});
    return targets;
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::current() const
{
    std::lock_guard lock(m_mutex);
    if (m_changes == Changes::Watched && !m_watchRefused) {
        if (m_snapshot && !m_watch.changed())
            return m_snapshot;
        // Watched before reading, so a change made during the reading is seen next time.
        if (m_watch.watch(watchTargets())) {
            m_snapshot = read();
            return m_snapshot;
        }
        m_watchRefused = true;
    }
    struct timespec started {};
    ::clock_gettime(CLOCK_REALTIME, &started);
    const Stamp stamp = stampNow();
    if (m_snapshot && !m_racy && stamp == m_stamp)
        return m_snapshot;
    m_snapshot = read();
    m_stamp = stamp;
    m_racy = stamp.newest > nanoseconds(started) - kRacyNanoseconds;
    return m_snapshot;
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::read() const
{
    auto snapshot = std::make_shared<Snapshot>();
    DatabaseFd root(
        ::open(m_root.isEmpty() ? "/" : QFile::encodeName(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat rootStatus {};
    const Identity top = root.valid() && ::fstat(root.get(), &rootStatus) == 0 ? identityOf(rootStatus) : Identity{};
    // Each folder and everything above it, up to the tree's root, once.
    const auto addHolders = [&](int folder) {
        walkUp(folder, [&](const Identity &id) {
            if (snapshot->holders.contains(id))
                return false;
            snapshot->holders.insert(id);
            return id != top;
        });
    };

    const QString info = m_root + QString::fromLatin1(kInfo);
    // A link in place of the info folder is no database.
    struct stat infoStatus {};
    snapshot->available = ::lstat(QFile::encodeName(info).constData(), &infoStatus) == 0 && S_ISDIR(infoStatus.st_mode);
    if (snapshot->available) {
        const QStringList lists = QDir(info).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
        for (const QString &name : lists) {
            QFile file(info + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const quint32 package = quint32(snapshot->packages.size());
            const QString packageName = name.chopped(int(qstrlen(".list")));
            snapshot->packages.push_back(packageName);
            snapshot->names.insert(packageName);
            snapshot->names.insert(packageName.section(QLatin1Char(':'), 0, 0));
            const QByteArray all = file.readAll();
            for (const QByteArray &line : all.split('\n')) {
                // "/." stands for the root in every list.
                if (line.startsWith('/') && line != "/." && line != "/")
                    snapshot->entries.push_back({withoutTrailingSlashes(line), package});
            }
        }
        std::sort(snapshot->entries.begin(), snapshot->entries.end(),
                  [](const Snapshot::Entry &a, const Snapshot::Entry &b) { return a.path < b.path; });
        QFile status(m_root + QString::fromLatin1(kStatus));
        if (status.open(QIODevice::ReadOnly))
            snapshot->installedBytes = installedSizes(status.readAll());
    }

    // Each listed item by identity: its folder resolved once for all the
    // items in it (they sort together), the item itself never followed.
    if (root.valid()) {
        QByteArray openFolder;
        DatabaseFd folder;
        Identity folderId{};
        for (const Snapshot::Entry &entry : snapshot->entries) {
            const qsizetype slash = entry.path.lastIndexOf('/');
            const QByteArray folderPath = slash <= 0 ? QByteArrayLiteral("/") : entry.path.left(slash);
            if (folderPath != openFolder || !folder.valid()) {
                openFolder = folderPath;
                folder = openInTree(root.get(), folderPath);
                struct stat folderStatus {};
                if (folder.valid() && ::fstat(folder.get(), &folderStatus) == 0) {
                    folderId = identityOf(folderStatus);
                    addHolders(folder.get());
                } else {
                    folder = DatabaseFd();
                }
            }
            if (!folder.valid())
                continue;
            const QByteArray name = entry.path.mid(slash + 1);
            // Whatever stands under the listed name later is the package's too.
            snapshot->byFolder.insert(FolderName{folderId, name}, entry.package);
            struct stat st {};
            if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                snapshot->listed.insert(identityOf(st), entry.package);
        }
        qsizetype budget = kMaxStateFolders;
        for (const QString &state : stateFolders()) {
            const QByteArray machine = QFile::encodeName(state);
            DatabaseFd opened = openInTree(root.get(), machine);
            struct stat st {};
            if (!opened.valid() || ::fstat(opened.get(), &st) != 0)
                continue;
            snapshot->stateText.push_back(machine);
            snapshot->state.insert(identityOf(st));
            addTree(opened.get(), st, snapshot->stateTrees, 0, budget);
            addHolders(opened.get());
        }
    }

    return snapshot;
}

bool PackageDatabase::available() const
{
    return current()->available;
}

QByteArray PackageDatabase::machinePath(const QString &path) const
{
    QString clean = QDir::cleanPath(path);
    if (!m_root.isEmpty() && clean.startsWith(m_root + QLatin1Char('/')))
        clean = clean.mid(m_root.size());
    return QFile::encodeName(clean);
}

QString PackageDatabase::owner(const QString &path) const
{
    const auto snapshot = current();
    const QByteArray key = withoutTrailingSlashes(machinePath(path));
    const DatabaseFd folder = openFolderOf(m_root, key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    struct stat st {};
    if (folder.valid() && ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        if (const auto package = snapshot->packageAt(folder.get(), name, st))
            return snapshot->packages.at(*package);
    const auto &entries = snapshot->entries;
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const Snapshot::Entry &e, const QByteArray &k) { return e.path < k; });
    return it != entries.end() && it->path == key ? snapshot->packages.at(it->package) : QString();
}

bool PackageDatabase::holdsPackagedFiles(const QString &path) const
{
    const auto snapshot = current();
    const QByteArray key = withoutTrailingSlashes(machinePath(path));
    if (key == "/" || key.isEmpty())
        return !snapshot->entries.empty() || !snapshot->state.isEmpty();
    if (snapshot->holdsByText(key))
        return true;
    // By identity: the item's folder reached as the system reaches it.
    const DatabaseFd folder = openFolderOf(m_root, key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    struct stat st {};
    if (!folder.valid() || ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return snapshot->holdsByIdentity(folder.get(), name, st);
}

bool PackageDatabase::holdsPackagedFiles(int folder, const QByteArray &name, const struct stat &item) const
{
    return current()->holdsByIdentity(folder, name, item);
}

std::optional<qint64> PackageDatabase::installedSize(const QString &package) const
{
    const auto snapshot = current();
    const auto it = snapshot->installedBytes.constFind(package);
    return it == snapshot->installedBytes.cend() ? std::nullopt : std::optional<qint64>(*it);
}

bool PackageDatabase::isInstalled(const QString &package) const
{
    return !package.isEmpty() && current()->names.contains(package);
}

bool PackageDatabase::isNamedByPackages(const QString &path) const
{
    if (holdsPackagedFiles(path))
        return true;
    const QByteArray key = withoutTrailingSlashes(machinePath(path));
    const QString name = QFile::decodeName(key.mid(key.lastIndexOf('/') + 1));
    if (isInstalled(name))
        return true;
    const QString info = m_root + QString::fromLatin1(kInfo);
    const QStringList scripts =
        QDir(info).entryList({QStringLiteral("*.preinst"), QStringLiteral("*.postinst"), QStringLiteral("*.prerm"),
                              QStringLiteral("*.postrm"), QStringLiteral("*.config")},
                             QDir::Files);
    for (const QString &script : scripts) {
        QFile file(info + QLatin1Char('/') + script);
        if (file.open(QIODevice::ReadOnly) && namesPath(file.readAll(), key))
            return true;
    }
    return false;
}
