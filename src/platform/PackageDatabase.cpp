#include "platform/PackageDatabase.h"

#include "platform/ChangeWatch.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pwd.h>
#include <linux/magic.h>
#include <sys/eventfd.h>
#include <sys/vfs.h>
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

const QByteArray kDpkg = QByteArrayLiteral("/var/lib/dpkg");
const QByteArray kInfo = QByteArrayLiteral("/var/lib/dpkg/info");
const QByteArray kUpdates = QByteArrayLiteral("/var/lib/dpkg/updates");
const QByteArray kStatus = QByteArrayLiteral("/var/lib/dpkg/status");
// The watch's targets, in this order, then the state folders.
enum Target : size_t { InfoTarget, UpdatesTarget, StatusTarget, FirstStateTarget };
// Where people keep their own files, which no package installs into.
const char *const kPeoplesPlaces[] = {"/home", "/root", "/tmp", "/var/tmp"};
// A list changed this close to its reading may share its time stamps with
// an earlier state of it: it is read again at the next comparison.
constexpr qint64 kRacyNanoseconds = 50'000'000;
// How often the lists' status is compared when they cannot be watched.
constexpr int kStampPeriodMs = 1000;
// Deep enough for any real tree.
constexpr int kMaxAncestors = 256;
// The folders of the state trees known by identity: far more than dpkg's and
// apt's hold; a folder beyond is still found by walking up from it.
constexpr qsizetype kMaxStateFolders = 100'000;

// A listed item by its folder's identity and its own name (a view into the
// list's text, which the snapshot keeps).
struct FolderName {
    Identity folder;
    QByteArrayView name;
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

qint64 realNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The folder `machine` (an absolute machine path) of the tree at `root`,
// reached through its links as the system would, but never leaving the tree.
DatabaseFd openInTree(int root, const QByteArray &machine, int flags = O_PATH)
{
    QByteArray relative = machine;
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    if (relative.isEmpty())
        relative = ".";
    open_how how{};
    how.flags = quint64(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof(how));
    if (fd >= 0 || errno != ENOSYS)
        return DatabaseFd(int(fd));
    // An older kernel: links are followed as the system follows them.
    return DatabaseFd(::openat(root, relative.constData(), flags | O_DIRECTORY | O_CLOEXEC));
}

DatabaseFd openRoot(const QString &root)
{
    return DatabaseFd(
        ::open(root.isEmpty() ? "/" : QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The folder holding the machine path `key` of the tree at `root` (empty for
// the machine's own), reached as the system inside the tree reaches it.
DatabaseFd openFolderOf(const QString &root, const QByteArray &key)
{
    const qsizetype slash = key.lastIndexOf('/');
    if (!key.startsWith('/') || key.size() < 2 || slash == key.size() - 1)
        return DatabaseFd();
    const DatabaseFd top = openRoot(root);
    return top.valid() ? openInTree(top.get(), slash == 0 ? QByteArrayLiteral("/") : key.left(slash)) : DatabaseFd();
}

// Calls `visit` with the identity of `folder` and of every folder above it,
// up to "/" (or until `visit` says stop), each open as `visit` sees it.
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
        if (!visit(id, current.get()))
            return;
        previous = id;
        current = DatabaseFd(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

// Whether a folder's listing gives each entry's own inode number, as a
// status would (an overlay's need not).
bool listingTellsInodes(int folder)
{
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0)
        return false;
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

// The mount an open item is on.
std::optional<quint64> mountOf(int fd)
{
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &status) != 0
        || !(status.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return status.stx_mnt_id;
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

// The names in an open folder, "." and ".." left out.
std::vector<QByteArray> entriesOf(int folder)
{
    std::vector<QByteArray> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// The whole of a file, in one read where its size allows; none when it
// cannot be opened or read (a link in its place included).
std::optional<QByteArray> readWhole(int folder, const char *name, struct stat *status = nullptr)
{
    // Never waiting on what is not a file (a pipe).
    const DatabaseFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    QByteArray text(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == text.size())
            text.resize(text.size() * 2 + 4096);
        const ssize_t got = ::read(fd.get(), text.data() + filled, size_t(text.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    text.truncate(filled);
    if (status)
        *status = st;
    return text;
}

bool endsWith(const char *name, std::string_view suffix)
{
    const size_t length = std::strlen(name);
    return length > suffix.size() && std::string_view(name + length - suffix.size()) == suffix;
}

// Whether a folder on the way to `path` (absolute), or the path itself, is a link.
bool linkOnTheWay(const QByteArray &path)
{
    QByteArray at;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty())
            continue;
        at += '/' + part;
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

// Installed-Size (KiB) of every installed package in dpkg's status file, in
// bytes, by name and by name and architecture.
QHash<QString, qint64> installedSizes(const QByteArray &status)
{
    QHash<QString, qint64> sizes;
    QByteArrayView package, architecture, state;
    std::optional<qint64> kib;
    const auto finish = [&] {
        if (!package.isEmpty() && kib && state.endsWith(" installed")) {
            const QString name = QString::fromUtf8(package);
            sizes.insert(name + QLatin1Char(':') + QString::fromUtf8(architecture), *kib * 1024);
            if (!sizes.contains(name))
                sizes.insert(name, *kib * 1024);
        }
        package = architecture = state = {};
        kib.reset();
    };
    const char *at = status.constData();
    const char *const end = at + status.size();
    while (at < end) {
        const char *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const QByteArrayView line(at, (newline ? newline : end) - at);
        at = newline ? newline + 1 : end;
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue; // a field's continuation
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView field = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (field == "Package") {
            package = value;
        } else if (field == "Architecture") {
            architecture = value;
        } else if (field == "Status") {
            state = value;
        } else if (field == "Installed-Size") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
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
    static constexpr char kNameCharacters[] = "._+-@~";
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        if (end == text.size())
            return true;
        const char next = text.at(end);
        const bool nameGoesOn = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')
            || (next >= '0' && next <= '9') || std::memchr(kNameCharacters, next, sizeof(kNameCharacters) - 1);
        if (!nameGoesOn)
            return true;
    }
    return false;
}

} // namespace

// One package's list as read, with what its items were found to be.
struct PackageDatabase::Part {
    QString package;
    QByteArray text;
    std::vector<QByteArrayView> paths;                // into text, trailing slashes left out
    std::vector<std::pair<Identity, quint32>> listed; // an item's identity, and its path's index
    std::vector<std::pair<Identity, quint32>> named;  // its folder's identity, and its path's index
    std::vector<Identity> holders;                    // the folders on the way to its items
    // The reading thread's alone: when and as what it was last read.
    mutable struct timespec readAt {};
    mutable struct stat status {};
};

// What no list tells: the package managers' state, and people's places.
struct PackageDatabase::Base {
    QSet<Identity> state;              // the package managers' state folders
    QSet<Identity> stateTrees;         // every folder inside those
    QSet<Identity> holders;            // the folders on the way to those
    std::vector<QByteArray> stateText; // the machine paths of those present
    QSet<Identity> people;             // people's places
    QString root;                      // the tree's, where they are looked for again
    std::vector<QByteArray> places;    // their machine paths
};

struct PackageDatabase::Snapshot {
    struct Entry {
        QByteArrayView path;
        quint32 package;
    };
    bool available = false;
    bool sound = true;
    bool watched = false;                           // every change of the lists is told by the kernel
    std::vector<std::shared_ptr<const Part>> parts; // by package index
    QSet<QString> names;                            // package names, with and without the architecture
    // Every listed path, sorted; made at the first question by path (a
    // deed's question never needs them).
    const std::vector<Entry> &entries() const;
    mutable std::once_flag m_sorted;
    mutable std::vector<Entry> m_entries;
    QHash<Identity, quint32> listed;     // every listed item, by identity
    QHash<FolderName, quint32> byFolder; // every listed item, by its folder's identity and name
    QSet<Identity> holders;              // the folders on the way to a listed item
    std::shared_ptr<const Base> base = std::make_shared<Base>();
    std::shared_ptr<const QHash<QString, qint64>> installedBytes = std::make_shared<QHash<QString, qint64>>();

    const QString &package(quint32 index) const { return parts.at(index)->package; }
    bool holdsByText(const QByteArray &key) const;
    // `settled`: whether the lists alone answer; when not, whatever lies
    // outside people's places is held too.
    bool holdsByIdentity(int folder, const QByteArray &name, const struct stat &item, bool settled) const;
    std::optional<quint32> packageAt(int folder, const QByteArray &name, const struct stat &item) const;
};

const std::vector<PackageDatabase::Snapshot::Entry> &PackageDatabase::Snapshot::entries() const
{
    std::call_once(m_sorted, [this] {
        size_t paths = 0;
        for (const auto &part : parts)
            paths += part->paths.size();
        m_entries.reserve(paths);
        for (quint32 package = 0; package < quint32(parts.size()); ++package)
            for (const QByteArrayView path : parts[package]->paths)
                m_entries.push_back({path, package});
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
    });
    return m_entries;
}

bool PackageDatabase::Snapshot::holdsByText(const QByteArray &key) const
{
    if (key.isEmpty() || key == "/")
        return true;
    for (const QByteArray &state : base->stateText)
        if (key == state || key.startsWith(state + '/') || state.startsWith(key + '/'))
            return true;
    const auto before = [](const Entry &e, QByteArrayView k) { return e.path < k; };
    const auto &entries = this->entries();
    const auto it = std::lower_bound(entries.begin(), entries.end(), QByteArrayView(key), before);
    if (it == entries.end())
        return false;
    if (it->path == key)
        return true;
    // Entries below the path sort right behind it, after any sibling whose
    // name only starts like it ("vim-addons" before "vim/"): look for the
    // first entry not before "path/".
    const QByteArray below = key + '/';
    const auto child = std::lower_bound(it, entries.end(), QByteArrayView(below), before);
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

bool PackageDatabase::Snapshot::holdsByIdentity(int folder, const QByteArray &name, const struct stat &item,
                                                bool settled) const
{
    const Identity id = identityOf(item);
    if (base->state.contains(id)
        || (S_ISDIR(item.st_mode)
            && (holders.contains(id) || base->holders.contains(id) || base->stateTrees.contains(id))))
        return true;
    if (packageAt(folder, name, item))
        return true;
    struct stat folderStatus {};
    if (folder >= 0 && ::fstat(folder, &folderStatus) == 0 && base->stateTrees.contains(identityOf(folderStatus)))
        return true;
    if (folder < 0 || (settled && base->state.isEmpty()))
        return !settled;
    bool inState = false;
    bool peoples = false;
    // People's places as they are now: one made since the reading counts too.
    std::vector<Identity> now;
    if (!settled) {
        const DatabaseFd top = openRoot(base->root);
        for (const QByteArray &place : base->places) {
            const DatabaseFd opened = top.valid() ? openInTree(top.get(), place) : DatabaseFd();
            struct stat st {};
            if (opened.valid() && ::fstat(opened.get(), &st) == 0 && !base->stateTrees.contains(identityOf(st)))
                now.push_back(identityOf(st));
        }
    }
    // 0: not known, so never the same.
    const quint64 mount = settled ? 0 : mountOf(folder).value_or(0);
    const auto sameMount = [&](int at) { return mount != 0 && mountOf(at).value_or(0) == mount; };
    walkUp(folder, [&](const Identity &above, int at) {
        inState = base->state.contains(above);
        // A place holding a listed item is no one's own, nor what is mounted
        // in one (a bind mount may show any folder there).
        peoples = peoples
            || ((base->people.contains(above) || std::find(now.begin(), now.end(), above) != now.end())
                && !holders.contains(above) && sameMount(at));
        return !inState && (settled || (!peoples && sameMount(at)));
    });
    return inState || (!settled && !peoples);
}

// Reads the lists in the background: the whole of them first, then what
// changed, one reading at a time, each swapped in whole.
class PackageDatabase::Reader
{
public:
    Reader(QString root, Changes changes);
    ~Reader();

    std::shared_ptr<const Snapshot> first();
    std::shared_ptr<const Snapshot> latest();
    // The snapshot for a deed, and whether the lists alone answer for it.
    std::pair<std::shared_ptr<const Snapshot>, bool> forDeed();
    bool busy() const { return m_busy; }
    quint64 generation() const { return m_generation.load(); }

private:
    void run();
    // Whether every change taken is in the snapshot: not pending any more
    // if so, else read next.
    void caughtUp();
    void readAll();
    bool readAllOnce();
    void readChanged(const ChangeWatch::Changes &changes);
    void compareStatus();
    // Reads the lists named into parts, their items found below `root`.
    std::vector<std::shared_ptr<Part>> readLists(int info, const std::vector<QByteArray> &names);
    // Finds the items of `parts`; the listed folders not there (yet).
    std::vector<QByteArray> resolve(int root, const std::vector<std::shared_ptr<Part>> &parts);
    // Watches for listed folders not there yet to come; true when one came
    // before it was watched.
    bool watchMissing(int root, const std::vector<QByteArray> &folders);
    std::shared_ptr<Base> readBase(int root, const Snapshot &lists) const;
    std::shared_ptr<const QHash<QString, qint64>> readStatus(int root) const;
    bool updatesPending(int root) const;
    void publish(std::shared_ptr<Snapshot> next);
    // Takes what the kernel holds; whether anything is waiting to be read.
    bool takeChanges();
    std::shared_ptr<Snapshot> combined(bool available) const;
    // Unwatched lists are compared instead: sound for questions by path, while
    // the deed's question holds whatever lies outside people's places.
    bool sound() const { return !m_linked && !m_infoMissing && m_unreadable.empty(); }
    std::vector<ChangeWatch::Target> targets() const;

    const QString m_root;
    const QByteArray m_rootBytes;
    const Changes m_changes;
    ChangeWatch m_watch;
    const int m_wake;

    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::shared_ptr<const Snapshot> m_snapshot;
    bool m_caughtUpOnce = false;
    std::atomic<quint64> m_generation{0};
    // Changes taken from the kernel (by a question or the reading thread)
    // and not yet in the snapshot; every use of the watch holds the lock.
    std::mutex m_watchMutex;
    ChangeWatch::Changes m_taken;
    std::atomic<bool> m_pending{true};
    std::atomic<bool> m_busy{false};    // dpkg at work
    std::atomic<bool> m_watched{false}; // changes are told by the kernel
    std::atomic<quint64> m_asked{0};
    std::atomic<quint64> m_served{0};
    std::atomic<bool> m_stop{false};

    // The reading thread's own.
    std::map<QByteArray, std::shared_ptr<const Part>> m_parts; // by list name
    std::shared_ptr<const Base> m_base = std::make_shared<Base>();
    std::shared_ptr<const QHash<QString, qint64>> m_installed = std::make_shared<QHash<QString, qint64>>();
    std::set<QByteArray> m_newLists; // lists dpkg is writing
    bool m_available = false;
    bool m_updates = false;
    // What keeps the reading from being sound.
    bool m_linked = false;
    bool m_unwatched = false;
    bool m_infoMissing = false;
    std::set<QByteArray> m_unreadable;
    bool m_toldUnsound = false;
    struct Seen {
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<quint64> states;
        bool operator==(const Seen &o) const { return device == o.device && inode == o.inode && states == o.states; }
    };
    struct stat m_statusSeen {};
    qint64 m_statusReadAt = 0;
    Seen seenNow(int root) const;
    Seen m_seen;
    std::thread m_thread;
};

PackageDatabase::Reader::Reader(QString root, Changes changes)
    : m_root(std::move(root)), m_rootBytes(QFile::encodeName(m_root)), m_changes(changes),
      m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    m_thread = std::thread([this] { run(); });
}

PackageDatabase::Reader::~Reader()
{
    m_stop = true;
    const quint64 one = 1;
    if (m_wake >= 0)
        (void)!::write(m_wake, &one, sizeof(one));
    m_thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
}

std::vector<ChangeWatch::Target> PackageDatabase::Reader::targets() const
{
    std::vector<ChangeWatch::Target> targets{
        {m_rootBytes + kInfo, true}, {m_rootBytes + kUpdates, true}, {m_rootBytes + kStatus, false}};
    for (const QString &state : stateFolders())
        targets.push_back({m_rootBytes + QFile::encodeName(state), false});
    return targets;
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::Reader::first()
{
    std::unique_lock lock(m_mutex);
    m_published.wait(lock, [this] { return m_snapshot != nullptr && m_caughtUpOnce; });
    return m_snapshot;
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::Reader::latest()
{
    if (m_watched && !takeChanges())
        return first();
    // Served once the reading thread has taken every change made before now.
    const quint64 ticket = ++m_asked;
    const quint64 one = 1;
    (void)!::write(m_wake, &one, sizeof(one));
    std::unique_lock lock(m_mutex);
    m_published.wait(lock, [&] { return m_snapshot && m_served >= ticket; });
    return m_snapshot;
}

std::pair<std::shared_ptr<const PackageDatabase::Snapshot>, bool> PackageDatabase::Reader::forDeed()
{
    first();
    // In this order, before the snapshot is taken: a change the kernel holds,
    // or one taken from it and not yet swapped in, is seen either way.
    const bool quiet = m_watched && !takeChanges() && !m_busy;
    std::lock_guard lock(m_mutex);
    return {m_snapshot, quiet && m_snapshot->sound && m_snapshot->watched};
}

void PackageDatabase::Reader::run()
{
    readAll();
    // Only now may a deed be answered: until the first reading has taken
    // what the kernel told meanwhile, every deed would find a change pending.
    caughtUp();
    {
        std::lock_guard lock(m_mutex);
        m_caughtUpOnce = true;
    }
    m_published.notify_all();
    while (!m_stop) {
        pollfd fds[3] = {
            {m_wake, POLLIN, 0}, {m_watch.descriptor(), POLLIN, 0}, {m_watch.mountsDescriptor(), POLLPRI, 0}};
        const nfds_t count = m_watched ? 3 : 1;
        const int ready = ::poll(fds, count, m_watched ? -1 : kStampPeriodMs);
        if (m_stop)
            return;
        if (ready < 0 && errno != EINTR)
            return;
        quint64 woken = 0;
        (void)!::read(m_wake, &woken, sizeof(woken));
        const quint64 asked = m_asked.load();
        if (m_watched) {
            ChangeWatch::Changes changes;
            {
                std::lock_guard lock(m_watchMutex);
                changes = m_watch.take();
                changes.merge(std::exchange(m_taken, {}));
                if ((fds[2].revents & (POLLPRI | POLLERR)) && m_watch.wayMoved())
                    changes.way = true;
                if (changes.any())
                    m_pending = true;
            }
            if (changes.any())
                readChanged(changes);
        } else {
            compareStatus();
        }
        {
            std::lock_guard lock(m_mutex);
            m_served = asked;
        }
        m_published.notify_all();
        caughtUp();
    }
}

void PackageDatabase::Reader::caughtUp()
{
    if (!m_watched)
        return;
    std::lock_guard lock(m_watchMutex);
    m_taken.merge(m_watch.take());
    if (m_taken.any()) {
        const quint64 one = 1;
        (void)!::write(m_wake, &one, sizeof(one));
    } else {
        m_pending = false;
    }
}

bool PackageDatabase::Reader::takeChanges()
{
    std::lock_guard lock(m_watchMutex);
    ChangeWatch::Changes changes = m_watch.take();
    // A mount over a folder on the way makes no inotify event.
    if (m_watch.mountsChanged() && m_watch.wayMoved())
        changes.way = true;
    if (changes.any()) {
        m_taken.merge(std::move(changes));
        m_pending = true;
        const quint64 one = 1;
        (void)!::write(m_wake, &one, sizeof(one));
    }
    return m_pending;
}

PackageDatabase::Reader::Seen PackageDatabase::Reader::seenNow(int root) const
{
    Seen seen;
    struct stat st {};
    if (::lstat((m_rootBytes + kInfo).constData(), &st) == 0) {
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
    }
    for (const QString &state : stateFolders()) {
        const DatabaseFd opened = openInTree(root, QFile::encodeName(state));
        seen.states.push_back(opened.valid() && ::fstat(opened.get(), &st) == 0 ? quint64(st.st_ino) : 0);
    }
    return seen;
}

void PackageDatabase::Reader::readAll()
{
    // A listed folder that came while it was not yet watched is read again
    // with everything; a few rounds at most, as folders only come.
    for (int round = 0; !m_stop && readAllOnce(); ++round) {
        if (round == 64) {
            m_unwatched = true; // never caught up: unsettled until read again
            publish(combined(m_available));
            break;
        }
    }
}

bool PackageDatabase::Reader::readAllOnce()
{
    bool came = false;
    m_pending = true;
    // Watched before reading, so a change made during the reading is seen next time.
    const bool watchable = m_changes == Changes::Watched;
    {
        std::lock_guard lock(m_watchMutex);
        m_watched = watchable && m_watch.watch(targets());
    }
    m_linked = linkOnTheWay(m_rootBytes + kInfo) || linkOnTheWay(m_rootBytes + kStatus);
    m_unwatched = watchable && !m_watched;
    const DatabaseFd root = openRoot(m_root);
    m_parts.clear();
    m_newLists.clear();
    m_unreadable.clear();
    m_available = false;
    m_infoMissing = false;
    if (root.valid()) {
        m_seen = seenNow(root.get());
        ::lstat((m_rootBytes + kStatus).constData(), &m_statusSeen);
        m_statusReadAt = realNow();
        const DatabaseFd info = openInTree(root.get(), kInfo, O_RDONLY);
        const DatabaseFd dpkg = openInTree(root.get(), kDpkg);
        m_available = info.valid();
        // A dpkg folder without its lists is a database that cannot be read.
        m_infoMissing = !info.valid() && dpkg.valid();
        if (info.valid()) {
            std::vector<QByteArray> lists;
            for (QByteArray &name : entriesOf(info.get())) {
                if (endsWith(name.constData(), ".list"))
                    lists.push_back(std::move(name));
                else if (endsWith(name.constData(), ".list-new"))
                    m_newLists.insert(std::move(name));
            }
            const auto parts = readLists(info.get(), lists);
            came = watchMissing(root.get(), resolve(root.get(), parts));
            for (size_t i = 0; i < lists.size(); ++i)
                if (parts[i])
                    m_parts.emplace(lists[i], parts[i]);
        }
        m_installed = readStatus(root.get());
        m_updates = updatesPending(root.get());
    }
    // Cut short by the end of the program: half a reading is no snapshot.
    if (m_stop)
        return false;
    auto next = combined(m_available);
    m_base = root.valid() ? readBase(root.get(), *next) : std::make_shared<Base>();
    next->base = m_base;
    next->sound = sound();
    next->watched = m_watched && !m_unwatched;
    publish(std::move(next));
    std::lock_guard lock(m_watchMutex);
    return came || m_watch.raced();
}

std::vector<std::shared_ptr<PackageDatabase::Part>>
PackageDatabase::Reader::readLists(int info, const std::vector<QByteArray> &names)
{
    std::vector<std::shared_ptr<Part>> parts(names.size());
    for (size_t i = 0; i < names.size() && !m_stop; ++i) {
        auto part = std::make_shared<Part>();
        ::clock_gettime(CLOCK_REALTIME, &part->readAt);
        auto text = readWhole(info, names[i].constData(), &part->status);
        if (!text) {
            if (errno != ENOENT)
                m_unreadable.insert(names[i]);
            continue;
        }
        m_unreadable.erase(names[i]);
        part->text = std::move(*text);
        part->package = QString::fromUtf8(names[i].chopped(int(qstrlen(".list"))));
        const char *at = part->text.constData();
        const char *const end = at + part->text.size();
        while (at < end) {
            const char *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            const char *lineEnd = newline ? newline : end;
            const char *next = newline ? newline + 1 : end;
            while (lineEnd - at > 1 && lineEnd[-1] == '/')
                --lineEnd;
            const QByteArrayView line(at, lineEnd - at);
            // "/." stands for the root in every list.
            if (line.startsWith('/') && line != "/." && line != "/")
                part->paths.push_back(line);
            at = next;
        }
        parts[i] = std::move(part);
    }
    return parts;
}

std::vector<QByteArray> PackageDatabase::Reader::resolve(int root, const std::vector<std::shared_ptr<Part>> &parts)
{
    // Each listed folder once, with the items listed in it.
    struct Ref {
        Part *part;
        quint32 index;
    };
    struct Folder {
        QByteArrayView path;
        std::vector<Ref> refs;
    };
    std::vector<Folder> folders;
    QHash<QByteArrayView, quint32> folderIndex;
    for (const auto &part : parts) {
        if (!part)
            continue;
        for (quint32 i = 0; i < quint32(part->paths.size()); ++i) {
            const QByteArrayView path = part->paths[i];
            const qsizetype slash = path.lastIndexOf('/');
            const QByteArrayView folder = path.first(slash <= 0 ? 1 : slash);
            auto at = folderIndex.find(folder);
            if (at == folderIndex.end()) {
                at = folderIndex.insert(folder, quint32(folders.size()));
                folders.push_back({folder, {}});
            }
            folders[*at].refs.push_back({part.get(), i});
        }
    }
    std::vector<quint32> order(folders.size());
    for (quint32 i = 0; i < quint32(order.size()); ++i)
        order[i] = i;
    // Parents before their children, so each is opened from its parent.
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return folders[a].path < folders[b].path; });

    struct stat rootStatus {};
    const Identity top = ::fstat(root, &rootStatus) == 0 ? identityOf(rootStatus) : Identity{};
    // The chain of folders from `folder` up to the tree's root, by "..".
    const auto chainOf = [&](int folder, Identity id) {
        std::vector<Identity> chain{id};
        walkUp(folder, [&](const Identity &above, int) {
            if (above != id)
                chain.push_back(above);
            return above != top;
        });
        return chain;
    };
    struct Open {
        QByteArrayView path;
        DatabaseFd fd;
        std::vector<Identity> chain; // itself first
    };
    // What a share of the folders found, kept apart until all are done.
    struct Found {
        std::vector<std::pair<Ref, Identity>> named, listed;
        std::vector<std::pair<Part *, std::vector<Identity>>> holders;
        std::vector<QByteArray> missing;
    };
    const auto work = [&](size_t from, size_t to, Found &found) {
        std::vector<Open> opened;                   // the folders on the way to the current one
        QMultiHash<QByteArrayView, quint32> wanted; // names of the current folder, to their refs' places
        char name[NAME_MAX + 1];
        alignas(8) static thread_local char listing[32 * 1024];
        for (size_t at = from; at < to && !m_stop; ++at) {
            const quint32 index = order[at];
            Folder &folder = folders[index];
            while (!opened.empty() && opened.back().path != "/"
                   && !(folder.path.startsWith(opened.back().path) && folder.path.size() > opened.back().path.size()
                        && folder.path.at(opened.back().path.size()) == '/'))
                opened.pop_back();
            const qsizetype slash = folder.path.lastIndexOf('/');
            const QByteArrayView parentPath = folder.path.first(slash <= 0 ? 1 : slash);
            const QByteArrayView leaf = folder.path.sliced(slash + 1);
            DatabaseFd fd;
            bool fromParent = false;
            if (!opened.empty() && opened.back().path == parentPath && folder.path != "/" && leaf.size() <= NAME_MAX) {
                std::memcpy(name, leaf.data(), size_t(leaf.size()));
                name[leaf.size()] = '\0';
                // A link on the way is left to the tree's own resolution below.
                fd =
                    DatabaseFd(::openat(opened.back().fd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                fromParent = fd.valid();
            }
            if (!fd.valid())
                fd = openInTree(root, folder.path.toByteArray(), O_RDONLY);
            if (!fd.valid())
                fd = openInTree(root, folder.path.toByteArray());
            struct stat folderStatus {};
            if (!fd.valid() || ::fstat(fd.get(), &folderStatus) != 0) {
                found.missing.push_back(folder.path.toByteArray());
                continue;
            }
            const Identity folderId = identityOf(folderStatus);
            std::vector<Identity> chain;
            if (fromParent) {
                chain.reserve(opened.back().chain.size() + 1);
                chain.push_back(folderId);
                chain.insert(chain.end(), opened.back().chain.begin(), opened.back().chain.end());
            } else {
                chain = chainOf(fd.get(), folderId);
            }

            const Part *last = nullptr;
            for (const Ref &ref : folder.refs) {
                // Whatever stands under the listed name later is the package's too.
                found.named.emplace_back(ref, folderId);
                if (ref.part != last)
                    found.holders.emplace_back(ref.part, chain);
                last = ref.part;
            }
            // Each item by identity, never followed: from the folder's own
            // listing where it lists many, else one by one.
            const auto leafOf = [&](const Ref &ref) {
                const QByteArrayView path = ref.part->paths[ref.index];
                return path.sliced(path.lastIndexOf('/') + 1);
            };
            bool listed = false;
            // A listing costs by the folder's size (ext4 and xfs give it in bytes of entries).
            const qint64 wantedBytes = qint64(folder.refs.size()) * 128;
            if (folder.refs.size() >= 8 && folderStatus.st_size <= wantedBytes && listingTellsInodes(fd.get())) {
                wanted.clear();
                for (quint32 i = 0; i < quint32(folder.refs.size()); ++i)
                    wanted.insert(leafOf(folder.refs[i]), i);
                const DatabaseFd reading(::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                for (long got = 0; reading.valid()
                     && (got = ::syscall(SYS_getdents64, reading.get(), listing, sizeof(listing))) > 0;) {
                    listed = true;
                    for (long at = 0; at < got;) {
                        const auto *entry = reinterpret_cast<const dirent64 *>(listing + at);
                        at += entry->d_reclen;
                        // A name may be listed by several packages.
                        const auto [from, to] = wanted.equal_range(QByteArrayView(entry->d_name));
                        for (auto it = from; it != to; ++it)
                            found.listed.emplace_back(folder.refs[*it],
                                                      Identity{quint64(folderStatus.st_dev), quint64(entry->d_ino)});
                    }
                }
            }
            if (!listed) {
                for (const Ref &ref : folder.refs) {
                    const QByteArrayView leafName = leafOf(ref);
                    if (leafName.isEmpty() || leafName.size() > NAME_MAX)
                        continue;
                    std::memcpy(name, leafName.data(), size_t(leafName.size()));
                    name[leafName.size()] = '\0';
                    struct stat st {};
                    if (::fstatat(fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        found.listed.emplace_back(ref, identityOf(st));
                }
            }
            opened.push_back({folder.path, std::move(fd), std::move(chain)});
        }
    };
    // A whole reading shares the folders out among a few threads.
    const size_t shares = order.size() >= 4000 ? 4 : 1;
    std::vector<Found> found(shares);
    std::vector<std::thread> helpers;
    for (size_t share = 1; share < shares; ++share)
        helpers.emplace_back(work, order.size() * share / shares, order.size() * (share + 1) / shares,
                             std::ref(found[share]));
    work(0, order.size() / shares, found[0]);
    for (std::thread &helper : helpers)
        helper.join();
    std::vector<QByteArray> missing;
    for (Found &share : found) {
        for (const auto &[ref, id] : share.named)
            ref.part->named.emplace_back(id, ref.index);
        for (const auto &[ref, id] : share.listed)
            ref.part->listed.emplace_back(id, ref.index);
        for (const auto &[part, chain] : share.holders)
            part->holders.insert(part->holders.end(), chain.begin(), chain.end());
        missing.insert(missing.end(), share.missing.begin(), share.missing.end());
    }
    for (const auto &part : parts) {
        if (!part)
            continue;
        std::sort(part->holders.begin(), part->holders.end());
        part->holders.erase(std::unique(part->holders.begin(), part->holders.end()), part->holders.end());
    }
    return missing;
}

bool PackageDatabase::Reader::watchMissing(int root, const std::vector<QByteArray> &folders)
{
    if (!m_watched || folders.empty())
        return false;
    // Each watched by its real path (a listed path may go through a link):
    // the nearest folder there, and the names still to come below it.
    std::set<QByteArray> targets;
    for (const QByteArray &folder : folders) {
        QByteArray there = folder;
        QByteArray rest;
        DatabaseFd opened;
        while (!opened.valid() && there.size() > 1) {
            const qsizetype slash = there.lastIndexOf('/');
            rest = there.mid(slash) + rest;
            there = slash <= 0 ? QByteArrayLiteral("/") : there.left(slash);
            opened = openInTree(root, there);
        }
        char real[PATH_MAX];
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(opened.get());
        const ssize_t length = opened.valid() ? ::readlink(self.constData(), real, sizeof(real) - 1) : -1;
        if (length <= 0) {
            m_unwatched = true;
            continue;
        }
        const QByteArray at(real, length);
        targets.insert((at == "/" ? QByteArray() : at) + rest);
    }
    std::vector<ChangeWatch::Target> watched;
    for (const QByteArray &target : targets)
        watched.push_back({target, false});
    {
        std::lock_guard lock(m_watchMutex);
        if (!m_watch.add(watched))
            m_unwatched = true;
    }
    // Come between the reading and the watch: no event tells it.
    for (const QByteArray &folder : folders)
        if (openInTree(root, folder).valid())
            return true;
    return false;
}

std::shared_ptr<PackageDatabase::Base> PackageDatabase::Reader::readBase(int root, const Snapshot &lists) const
{
    auto base = std::make_shared<Base>();
    struct stat rootStatus {};
    const Identity top = ::fstat(root, &rootStatus) == 0 ? identityOf(rootStatus) : Identity{};
    qsizetype budget = kMaxStateFolders;
    for (const QString &state : stateFolders()) {
        const QByteArray machine = QFile::encodeName(state);
        const DatabaseFd opened = openInTree(root, machine);
        struct stat st {};
        if (!opened.valid() || ::fstat(opened.get(), &st) != 0)
            continue;
        base->stateText.push_back(machine);
        base->state.insert(identityOf(st));
        addTree(opened.get(), st, base->stateTrees, 0, budget);
        walkUp(opened.get(), [&](const Identity &id, int) {
            base->holders.insert(id);
            return id != top;
        });
    }
    // People's own accounts' homes (not a system account's, which may be /bin).
    std::vector<QByteArray> places(std::begin(kPeoplesPlaces), std::end(kPeoplesPlaces));
    if (FILE *accounts = std::fopen("/etc/passwd", "re")) {
        passwd entry{};
        passwd *found = nullptr;
        char buffer[4096];
        while (::fgetpwent_r(accounts, &entry, buffer, sizeof(buffer), &found) == 0 && found)
            if (found->pw_uid >= 1000 && found->pw_uid < 60000 && found->pw_dir && found->pw_dir[0] == '/'
                && found->pw_dir[1] != '\0')
                places.emplace_back(found->pw_dir);
        std::fclose(accounts);
    }
    base->root = m_root;
    base->places = places;
    for (const QByteArray &place : places) {
        const DatabaseFd opened = openInTree(root, place);
        struct stat st {};
        if (opened.valid() && ::fstat(opened.get(), &st) == 0 && !lists.holders.contains(identityOf(st))
            && !base->holders.contains(identityOf(st)) && !base->stateTrees.contains(identityOf(st)))
            base->people.insert(identityOf(st));
    }
    return base;
}

std::shared_ptr<const QHash<QString, qint64>> PackageDatabase::Reader::readStatus(int root) const
{
    const DatabaseFd dpkg = openInTree(root, kDpkg);
    const auto text = dpkg.valid() ? readWhole(dpkg.get(), "status") : std::nullopt;
    return std::make_shared<const QHash<QString, qint64>>(text ? installedSizes(*text) : QHash<QString, qint64>());
}

bool PackageDatabase::Reader::updatesPending(int root) const
{
    const DatabaseFd updates = openInTree(root, kUpdates);
    return updates.valid() && !entriesOf(updates.get()).empty();
}

std::shared_ptr<PackageDatabase::Snapshot> PackageDatabase::Reader::combined(bool available) const
{
    auto next = std::make_shared<Snapshot>();
    next->available = available;
    next->sound = sound();
    next->watched = m_watched && !m_unwatched;
    next->base = m_base;
    next->installedBytes = m_installed;
    size_t paths = 0;
    for (const auto &[name, part] : m_parts)
        paths += part->paths.size();
    next->listed.reserve(qsizetype(paths));
    next->byFolder.reserve(qsizetype(paths));
    for (const auto &[name, part] : m_parts) {
        const auto package = quint32(next->parts.size());
        next->parts.push_back(part);
        next->names.insert(part->package);
        next->names.insert(part->package.section(QLatin1Char(':'), 0, 0));
        for (const auto &[id, index] : part->listed)
            next->listed.insert(id, package);
        for (const auto &[id, index] : part->named) {
            const QByteArrayView path = part->paths[index];
            next->byFolder.insert(FolderName{id, path.sliced(path.lastIndexOf('/') + 1)}, package);
        }
        for (const Identity &id : part->holders)
            next->holders.insert(id);
    }
    return next;
}

void PackageDatabase::Reader::publish(std::shared_ptr<Snapshot> next)
{
    const bool unsettled = !next->sound || m_unwatched;
    if (unsettled && !m_toldUnsound) {
        const char *why = m_linked ? "a link on the way to the lists"
            : m_infoMissing        ? "the info folder cannot be opened"
            : !next->sound         ? "a list cannot be read"
                                   : "the lists cannot be watched";
        qWarning("package database at %s/var/lib/dpkg: %s; nothing outside people's places is deleted",
                 m_rootBytes.constData(), why);
    }
    m_toldUnsound = unsettled;
    m_busy = m_updates || !m_newLists.empty();
    {
        std::lock_guard lock(m_mutex);
        m_snapshot = std::move(next);
        ++m_generation;
    }
    m_published.notify_all();
}

void PackageDatabase::Reader::readChanged(const ChangeWatch::Changes &changes)
{
    bool whole = changes.way;
    for (const size_t target : changes.targets)
        whole = whole || target != StatusTarget;
    if (whole) {
        readAll();
        return;
    }
    const DatabaseFd root = openRoot(m_root);
    if (!root.valid()) {
        readAll();
        return;
    }
    std::vector<QByteArray> lists;
    bool updates = false;
    for (const auto &[target, name] : changes.entries) {
        if (target == UpdatesTarget) {
            updates = true;
        } else if (endsWith(name.constData(), ".list")) {
            lists.push_back(name);
        } else if (endsWith(name.constData(), ".list-new")) {
            struct stat st {};
            if (::lstat((m_rootBytes + kInfo + '/' + name).constData(), &st) == 0)
                m_newLists.insert(name);
            else
                m_newLists.erase(name);
        }
    }
    if (updates)
        m_updates = updatesPending(root.get());
    const bool status = changes.targets.count(StatusTarget) > 0;
    if (lists.empty() && !status) {
        m_busy = m_updates || !m_newLists.empty();
        return;
    }
    if (!lists.empty()) {
        const DatabaseFd info = openInTree(root.get(), kInfo, O_RDONLY);
        if (!info.valid()) {
            readAll();
            return;
        }
        auto parts = readLists(info.get(), lists);
        // Told of a write that left a list as it was read: nothing to do.
        for (size_t i = 0; i < lists.size(); ++i) {
            const auto known = m_parts.find(lists[i]);
            if (parts[i] && known != m_parts.end() && known->second->text == parts[i]->text
                && known->second->status.st_ino == parts[i]->status.st_ino) {
                parts.erase(parts.begin() + qsizetype(i));
                lists.erase(lists.begin() + qsizetype(i));
                --i;
            }
        }
        if (parts.empty() && !status) {
            m_busy = m_updates || !m_newLists.empty();
            return;
        }
        const bool came = watchMissing(root.get(), resolve(root.get(), parts));
        bool raced = false;
        {
            std::lock_guard lock(m_watchMutex);
            raced = m_watch.raced();
        }
        if (came || raced) {
            readAll();
            return;
        }
        for (size_t i = 0; i < lists.size(); ++i) {
            if (parts[i])
                m_parts[lists[i]] = parts[i];
            else
                m_parts.erase(lists[i]);
        }
    }
    if (status)
        m_installed = readStatus(root.get());
    publish(combined(m_available));
}

void PackageDatabase::Reader::compareStatus()
{
    const DatabaseFd root = openRoot(m_root);
    if (!root.valid() || !(seenNow(root.get()) == m_seen)
        || m_linked != (linkOnTheWay(m_rootBytes + kInfo) || linkOnTheWay(m_rootBytes + kStatus))) {
        readAll();
        return;
    }
    struct stat status {};
    ::lstat((m_rootBytes + kStatus).constData(), &status);
    const bool statusChanged = status.st_ino != m_statusSeen.st_ino || status.st_size != m_statusSeen.st_size
        || nanoseconds(status.st_mtim) != nanoseconds(m_statusSeen.st_mtim)
        || nanoseconds(status.st_ctim) != nanoseconds(m_statusSeen.st_ctim)
        || std::max(nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)) > m_statusReadAt - kRacyNanoseconds;
    if (statusChanged) {
        m_statusReadAt = realNow();
        m_statusSeen = status;
        m_installed = readStatus(root.get());
    }
    const DatabaseFd info = openInTree(root.get(), kInfo, O_RDONLY);
    std::vector<QByteArray> changed;
    std::set<QByteArray> present;
    m_newLists.clear();
    if (info.valid()) {
        for (QByteArray &name : entriesOf(info.get())) {
            if (endsWith(name.constData(), ".list-new")) {
                m_newLists.insert(std::move(name));
                continue;
            }
            if (!endsWith(name.constData(), ".list"))
                continue;
            struct stat st {};
            if (::fstatat(info.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const auto known = m_parts.find(name);
            const bool same = known != m_parts.end() && known->second->status.st_ino == st.st_ino
                && known->second->status.st_size == st.st_size
                && nanoseconds(known->second->status.st_mtim) == nanoseconds(st.st_mtim)
                && nanoseconds(known->second->status.st_ctim) == nanoseconds(st.st_ctim);
            // Changed within a tick of its reading (or stamped in the future):
            // its times cannot tell a later change, so it is read again, alone.
            const bool racy = known != m_parts.end()
                && std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim))
                    > nanoseconds(known->second->readAt) - kRacyNanoseconds;
            if (!same || racy)
                changed.push_back(name);
            present.insert(std::move(name));
        }
    }
    bool gone = false;
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (present.count(it->first)) {
            ++it;
        } else {
            it = m_parts.erase(it);
            gone = true;
        }
    }
    m_updates = updatesPending(root.get());
    if (changed.empty() && !gone && !statusChanged) {
        m_busy = m_updates || !m_newLists.empty();
        return;
    }
    const auto parts = readLists(info.get(), changed);
    bool differs = gone || statusChanged;
    std::vector<std::shared_ptr<Part>> toResolve;
    for (size_t i = 0; i < changed.size(); ++i) {
        const auto known = m_parts.find(changed[i]);
        // Read again for its time stamps alone and found the same: kept as it was.
        if (parts[i] && known != m_parts.end() && known->second->text == parts[i]->text
            && known->second->status.st_ino == parts[i]->status.st_ino) {
            known->second->readAt = parts[i]->readAt;
            known->second->status = parts[i]->status;
            continue;
        }
        differs = true;
        if (parts[i]) {
            toResolve.push_back(parts[i]);
            m_parts[changed[i]] = parts[i];
        } else {
            m_parts.erase(changed[i]);
        }
    }
    m_busy = m_updates || !m_newLists.empty();
    if (!differs)
        return;
    resolve(root.get(), toResolve);
    publish(combined(m_available));
}

PackageDatabase::PackageDatabase(QString root, Changes changes) : m_root(QDir::cleanPath(root))
{
    if (root.isEmpty() || m_root == QLatin1String("/"))
        m_root.clear();
    // Made before the reader starts, so the reader's list of state folders
    // outlives it at the end of the program.
    (void)stateFolders();
    m_reader = std::make_unique<Reader>(m_root, changes);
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

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::first() const
{
    return m_reader->first();
}

std::shared_ptr<const PackageDatabase::Snapshot> PackageDatabase::latest() const
{
    return m_reader->latest();
}

quint64 PackageDatabase::generation() const
{
    return m_reader->generation();
}

bool PackageDatabase::settled() const
{
    return m_reader->forDeed().second;
}

bool PackageDatabase::available() const
{
    return latest()->available;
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
    const auto snapshot = latest();
    const QByteArray key = withoutTrailingSlashes(machinePath(path));
    const DatabaseFd folder = openFolderOf(m_root, key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    struct stat st {};
    if (folder.valid() && ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        if (const auto package = snapshot->packageAt(folder.get(), name, st))
            return snapshot->package(*package);
    const auto &entries = snapshot->entries();
    const auto it = std::lower_bound(entries.begin(), entries.end(), QByteArrayView(key),
                                     [](const Snapshot::Entry &e, QByteArrayView k) { return e.path < k; });
    return it != entries.end() && it->path == key ? snapshot->package(it->package) : QString();
}

bool PackageDatabase::holdsPackagedFiles(const QString &path) const
{
    const auto snapshot = latest();
    // Every change made before the question is read: only an unsound
    // reading or dpkg at work leave the lists short of the truth.
    const bool settled = snapshot->sound && !m_reader->busy();
    const QByteArray key = withoutTrailingSlashes(machinePath(path));
    if (key == "/" || key.isEmpty())
        return !snapshot->listed.isEmpty() || !snapshot->byFolder.isEmpty() || !snapshot->base->state.isEmpty()
            || !settled;
    if (snapshot->holdsByText(key))
        return true;
    // By identity: the item's folder reached as the system reaches it.
    const DatabaseFd folder = openFolderOf(m_root, key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    struct stat st {};
    if (!folder.valid() || ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return !settled;
    return snapshot->holdsByIdentity(folder.get(), name, st, settled);
}

bool PackageDatabase::holdsPackagedFiles(int folder, const QByteArray &name, const struct stat &item) const
{
    const auto [snapshot, settled] = m_reader->forDeed();
    return snapshot->holdsByIdentity(folder, name, item, settled);
}

std::optional<qint64> PackageDatabase::installedSize(const QString &package) const
{
    const auto snapshot = latest();
    const auto it = snapshot->installedBytes->constFind(package);
    return it == snapshot->installedBytes->cend() ? std::nullopt : std::optional<qint64>(*it);
}

bool PackageDatabase::isInstalled(const QString &package) const
{
    return !package.isEmpty() && latest()->names.contains(package);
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
