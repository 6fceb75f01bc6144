#include "platform/PackageDatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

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
// A change of the info folder this close to its reading may share the
// folder's time stamp with an earlier one: such a reading is not trusted.
constexpr qint64 kRacyNanoseconds = 50'000'000;
// Deep enough for any real tree.
constexpr int kMaxAncestors = 256;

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
    QSet<QString> names;               // package names, with and without the architecture
    QHash<Identity, quint32> listed;   // every listed item, by identity
    QSet<Identity> holders;            // the folders on the way to a listed item or to state
    QSet<Identity> state;              // the package managers' state folders
    std::vector<QByteArray> stateText; // the machine paths of those present

    bool holdsByText(const QByteArray &key) const;
    bool holdsByIdentity(int folder, const struct stat &item) const;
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

bool PackageDatabase::Snapshot::holdsByIdentity(int folder, const struct stat &item) const
{
    const Identity id = identityOf(item);
    if (listed.contains(id) || state.contains(id) || (S_ISDIR(item.st_mode) && holders.contains(id)))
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
        && states == other.states;
}

PackageDatabase::PackageDatabase(QString root) : m_root(QDir::cleanPath(root))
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
    if (::lstat(QFile::encodeName(m_root).append(kInfo).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        stamp.present = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.modified = st.st_mtim;
        stamp.changed = st.st_ctim;
    }
    for (const QString &state : stateFolders()) {
        const bool present = ::stat(QFile::encodeName(m_root + state).constData(), &st) == 0;
        stamp.states.push_back(present ? quint64(st.st_ino) : 0);
    }
    return stamp;
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::current() const
{
    std::lock_guard lock(m_mutex);
    struct timespec started {};
    ::clock_gettime(CLOCK_REALTIME, &started);
    const Stamp stamp = stampNow();
    if (m_snapshot && !m_racy && stamp == m_stamp)
        return m_snapshot;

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
    snapshot->available = stamp.present;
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
    }

    // Each listed item by identity: its folder resolved once for all the
    // items in it (they sort together), the item itself never followed.
    if (root.valid()) {
        QByteArray openFolder;
        DatabaseFd folder;
        for (const Snapshot::Entry &entry : snapshot->entries) {
            const qsizetype slash = entry.path.lastIndexOf('/');
            const QByteArray folderPath = slash <= 0 ? QByteArrayLiteral("/") : entry.path.left(slash);
            if (folderPath != openFolder || !folder.valid()) {
                openFolder = folderPath;
                folder = openInTree(root.get(), folderPath);
                if (folder.valid())
                    addHolders(folder.get());
            }
            struct stat st {};
            if (folder.valid()
                && ::fstatat(folder.get(), entry.path.constData() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0)
                snapshot->listed.insert(identityOf(st), entry.package);
        }
        for (const QString &state : stateFolders()) {
            const QByteArray machine = QFile::encodeName(state);
            DatabaseFd opened = openInTree(root.get(), machine);
            struct stat st {};
            if (!opened.valid() || ::fstat(opened.get(), &st) != 0)
                continue;
            snapshot->stateText.push_back(machine);
            snapshot->state.insert(identityOf(st));
            addHolders(opened.get());
        }
    }

    m_snapshot = std::move(snapshot);
    m_stamp = stamp;
    m_racy = stamp.present
        && std::max(nanoseconds(stamp.modified), nanoseconds(stamp.changed)) > nanoseconds(started) - kRacyNanoseconds;
    return m_snapshot;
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
    struct stat st {};
    const QByteArray key = machinePath(path);
    if (key.startsWith('/') && ::lstat(QFile::encodeName(m_root).append(key).constData(), &st) == 0)
        if (const auto it = snapshot->listed.constFind(identityOf(st)); it != snapshot->listed.cend())
            return snapshot->packages.at(*it);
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
    if (!key.startsWith('/'))
        return false;
    // By identity: the item's folder reached as the system reaches it.
    DatabaseFd root(
        ::open(m_root.isEmpty() ? "/" : QFile::encodeName(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const qsizetype slash = key.lastIndexOf('/');
    DatabaseFd folder =
        root.valid() ? openInTree(root.get(), slash == 0 ? QByteArrayLiteral("/") : key.left(slash)) : DatabaseFd();
    struct stat st {};
    if (!folder.valid() || ::fstatat(folder.get(), key.constData() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return snapshot->holdsByIdentity(folder.get(), st);
}

bool PackageDatabase::holdsPackagedFiles(int folder, const struct stat &item) const
{
    return current()->holdsByIdentity(folder, item);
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
