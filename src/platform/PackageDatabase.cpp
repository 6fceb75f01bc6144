#include "platform/PackageDatabase.h"

#include "platform/ChangeWatch.h"
#include "platform/PackageIndex.h"
#include "platform/PackageLists.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <unistd.h>

using packages::Fd;
using packages::Identity;
using packages::identityOf;
using packages::kDpkg;
using packages::kInfo;
using packages::kStatus;
using packages::kUpdates;
using packages::PackageIndex;
// What reads the lists, where the questions read as well.
using packages::entriesOf;
using packages::mountOf;
using packages::openInTree;
using packages::openRoot;
using packages::walkUp;

namespace {

// The watch's targets, in this order, then the state folders.
enum Target : size_t { InfoTarget, UpdatesTarget, StatusTarget, FirstStateTarget };
// Where people keep their own files, which no package installs into.
const char *const kPeoplesPlaces[] = {"/home", "/root", "/tmp", "/var/tmp"};
// A list changed this close to its reading may share its time stamps with
// an earlier state of it: it is read again at the next comparison.
constexpr qint64 kRacyNanoseconds = 50'000'000;
// How often the lists' status is compared when they cannot be watched.
constexpr int kStampPeriodMs = 1000;
// How long the kernel is to be still before changes arriving together are
// read, and how long at most they are gathered.
constexpr int kGatherQuietMs = 20;
constexpr int kGatherLimitMs = 250;
// The folders of the state trees known by identity: far more than dpkg's and
// apt's hold; a folder beyond is still found by walking up from it.
constexpr qsizetype kMaxStateFolders = 100'000;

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

} // namespace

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
    bool available = false;
    bool sound = true;
    bool watched = false; // every change of the lists is told by the kernel
    std::shared_ptr<const PackageIndex> index = std::make_shared<PackageIndex>();
    std::shared_ptr<const Base> base = std::make_shared<Base>();
    std::shared_ptr<const QHash<QString, qint64>> installedBytes = std::make_shared<QHash<QString, qint64>>();

    bool holdsByText(const QByteArray &key) const;
    // `settled`: whether the lists alone answer; when not, whatever lies
    // outside people's places is held too.
    bool holdsByIdentity(int folder, const QByteArray &name, const struct stat &item, bool settled) const;
    std::optional<quint32> packageAt(int folder, const QByteArray &name, const struct stat &item) const;
};

bool PackageDatabase::Snapshot::holdsByText(const QByteArray &key) const
{
    for (const QByteArray &state : base->stateText)
        if (key == state || key.startsWith(state + '/') || state.startsWith(key + '/'))
            return true;
    return index->holdsByText(key);
}

std::optional<quint32> PackageDatabase::Snapshot::packageAt(int folder, const QByteArray &name,
                                                            const struct stat &item) const
{
    struct stat folderStatus {};
    const bool known = folder >= 0 && ::fstat(folder, &folderStatus) == 0;
    return index->packageAt(known ? &folderStatus : nullptr, name, item);
}

bool PackageDatabase::Snapshot::holdsByIdentity(int folder, const QByteArray &name, const struct stat &item,
                                                bool settled) const
{
    const Identity id = identityOf(item);
    if (base->state.contains(id)
        || (S_ISDIR(item.st_mode) && (index->holds(id) || base->holders.contains(id) || base->stateTrees.contains(id))))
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
        const Fd top = openRoot(base->root);
        for (const QByteArray &place : base->places) {
            const Fd opened = top.valid() ? openInTree(top.get(), place) : Fd();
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
                && !index->holds(above) && sameMount(at));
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
    // A list as last read.
    struct Seen {
        struct stat status {};
        struct timespec readAt {};
        size_t hash = 0;
    };
    void run();
    // Whether every change taken is in the snapshot: not pending any more
    // if so, else read next.
    void caughtUp();
    void trim();
    void gather(ChangeWatch::Changes &changes);
    void readAll();
    bool readAllOnce();
    void readChanged(const ChangeWatch::Changes &changes);
    void compareStatus();
    // Reads the lists named; none for one that is gone or cannot be read.
    std::vector<std::optional<packages::List>> readLists(int info, const std::vector<QByteArray> &names);
    // Takes in the lists read (none: gone) in place of those last read, and
    // looks at the listed folders `again` anew; false when the reading is
    // to be done whole.
    bool takeIn(int root, const std::vector<QByteArray> &names, std::vector<std::optional<packages::List>> lists,
                const std::vector<QByteArray> &again);
    packages::Look lookBelow(int root) const;
    // Watches the listed folders given, for one to move, be replaced, go or
    // come; true when a missing one came before it was watched.
    bool watchListed(int root, const std::vector<QByteArrayView> &folders);
    // The listed folders (as the lists spell them) that the real paths
    // `changed` (with the root) are, or lie on the way to.
    std::vector<QByteArray> spelledFolders(const std::set<QByteArray> &changed) const;
    std::shared_ptr<Base> readBase(int root, const PackageIndex &lists) const;
    std::shared_ptr<const QHash<QString, qint64>> readStatus(int root) const;
    bool updatesPending(int root) const;
    void publish(std::shared_ptr<Snapshot> next);
    // Takes what the kernel holds; whether anything is waiting to be read.
    bool takeChanges();
    std::shared_ptr<Snapshot> combined(bool available) const;
    // Unwatched lists are compared instead: sound for questions by path, while
    // the deed's question holds whatever lies outside people's places.
    bool sound() const
    {
        return !m_linked && !m_infoMissing && !m_infoUnlisted && m_unreadable.empty() && m_index->complete();
    }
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
    bool m_trim = false; // the reading thread's: a snapshot went in since the heap was trimmed

    // The reading thread's own.
    std::shared_ptr<const PackageIndex> m_index = std::make_shared<PackageIndex>();
    std::map<QByteArray, Seen> m_lists;            // by list name
    std::vector<packages::TreeWays::Link> m_links; // met on the listed folders' ways
    std::shared_ptr<const Base> m_base = std::make_shared<Base>();
    std::shared_ptr<const QHash<QString, qint64>> m_installed = std::make_shared<QHash<QString, qint64>>();
    std::set<QByteArray> m_newLists; // lists dpkg is writing
    bool m_available = false;
    bool m_updates = false;
    // What keeps the reading from being sound.
    bool m_linked = false;
    bool m_unwatched = false;
    bool m_infoMissing = false;
    bool m_infoUnlisted = false; // its listing failed: read whole at the next change
    std::set<QByteArray> m_unreadable;
    bool m_toldUnsound = false;
    struct Place {
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<quint64> states;
        bool operator==(const Place &o) const { return device == o.device && inode == o.inode && states == o.states; }
    };
    struct stat m_statusSeen {};
    qint64 m_statusReadAt = 0;
    Place placeNow(int root) const;
    Place m_place;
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
    trim();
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
            if (changes.any()) {
                gather(changes);
                readChanged(changes);
            }
        } else {
            compareStatus();
        }
        {
            std::lock_guard lock(m_mutex);
            m_served = asked;
        }
        m_published.notify_all();
        caughtUp();
        trim();
    }
}

void PackageDatabase::Reader::gather(ChangeWatch::Changes &changes)
{
    // One dpkg run tells its steps one after another (the files put in
    // place, the list, the status): taken in one reading once the kernel
    // has been still a moment, not one reading each. The deed's question
    // is held meanwhile, as the changes are pending.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGatherLimitMs);
    while (!m_stop && std::chrono::steady_clock::now() < until) {
        // Woken (the end, or a question about a change): read now.
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_watch.descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, kGatherQuietMs) <= 0 || (fds[0].revents & POLLIN))
            break;
        std::lock_guard lock(m_watchMutex);
        changes.merge(m_watch.take());
    }
    std::lock_guard lock(m_watchMutex);
    changes.merge(std::exchange(m_taken, {}));
}

void PackageDatabase::Reader::trim()
{
    // A reading's texts and drafts are gone once it is in, and every change
    // taken: their pages go back to the system rather than wait in the
    // allocator's arenas (after the deed's question can be answered).
    if (std::exchange(m_trim, false))
        ::malloc_trim(0);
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

PackageDatabase::Reader::Place PackageDatabase::Reader::placeNow(int root) const
{
    Place seen;
    struct stat st {};
    if (::lstat((m_rootBytes + kInfo).constData(), &st) == 0) {
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
    }
    for (const QString &state : stateFolders()) {
        const Fd opened = openInTree(root, QFile::encodeName(state));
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
    m_pending = true;
    // Watched before reading, so a change made during the reading is seen next time.
    const bool watchable = m_changes == Changes::Watched;
    {
        std::lock_guard lock(m_watchMutex);
        m_watched = watchable && m_watch.watch(targets());
    }
    m_linked = packages::linkOnTheWay(m_rootBytes + kInfo) || packages::linkOnTheWay(m_rootBytes + kStatus);
    m_unwatched = watchable && !m_watched;
    const Fd root = packages::openRoot(m_root);
    m_index = std::make_shared<PackageIndex>();
    m_lists.clear();
    m_links.clear();
    m_newLists.clear();
    m_unreadable.clear();
    m_available = false;
    m_infoMissing = false;
    m_infoUnlisted = false;
    bool came = false;
    if (root.valid()) {
        m_place = placeNow(root.get());
        ::lstat((m_rootBytes + kStatus).constData(), &m_statusSeen);
        m_statusReadAt = realNow();
        const Fd info = packages::openInTree(root.get(), kInfo, O_RDONLY);
        const Fd dpkg = packages::openInTree(root.get(), kDpkg);
        m_available = info.valid();
        // A dpkg folder without its lists is a database that cannot be read.
        m_infoMissing = !info.valid() && dpkg.valid();
        // A listing cut short by an error is tried again at once, as a
        // passing one may be; one that keeps failing holds every deletion.
        std::optional<std::vector<QByteArray>> listed;
        for (int attempt = 0; info.valid() && !listed && attempt < 3; ++attempt)
            listed = packages::entriesOf(info.get());
        m_infoUnlisted = info.valid() && !listed;
        if (listed) {
            std::vector<QByteArray> names;
            for (QByteArray &name : *listed) {
                if (packages::endsWith(name.constData(), ".list"))
                    names.push_back(std::move(name));
                else if (packages::endsWith(name.constData(), ".list-new"))
                    m_newLists.insert(std::move(name));
            }
            std::vector<packages::List> lists;
            lists.reserve(names.size());
            for (auto &list : readLists(info.get(), names))
                if (list)
                    lists.push_back(std::move(*list));
            m_index = PackageIndex::make(lists, lookBelow(root.get()));
            lists.clear();
            came = watchListed(root.get(), m_index->folders());
        }
        m_installed = readStatus(root.get());
        m_updates = updatesPending(root.get());
    }
    // Cut short by the end of the program: half a reading is no snapshot.
    if (m_stop)
        return false;
    m_base = root.valid() ? readBase(root.get(), *m_index) : std::make_shared<Base>();
    publish(combined(m_available));
    std::lock_guard lock(m_watchMutex);
    return came || m_watch.raced();
}

std::vector<std::optional<packages::List>> PackageDatabase::Reader::readLists(int info,
                                                                              const std::vector<QByteArray> &names)
{
    std::vector<std::optional<packages::List>> lists(names.size());
    for (size_t i = 0; i < names.size() && !m_stop; ++i) {
        Seen seen;
        ::clock_gettime(CLOCK_REALTIME, &seen.readAt);
        auto text = packages::readWhole(info, names[i].constData(), &seen.status);
        if (!text) {
            // A list gone keeps nothing from being sound.
            if (errno != ENOENT)
                m_unreadable.insert(names[i]);
            else
                m_unreadable.erase(names[i]);
            m_lists.erase(names[i]);
            continue;
        }
        m_unreadable.erase(names[i]);
        seen.hash = qHash(*text);
        m_lists[names[i]] = seen;
        lists[i] = packages::List{QString::fromUtf8(names[i].chopped(int(qstrlen(".list")))), std::move(*text)};
    }
    return lists;
}

packages::Look PackageDatabase::Reader::lookBelow(int root) const
{
    return [this, root](std::vector<packages::FolderLook> &folders) { packages::lookAt(root, folders, m_stop); };
}

bool PackageDatabase::Reader::takeIn(int root, const std::vector<QByteArray> &names,
                                     std::vector<std::optional<packages::List>> lists,
                                     const std::vector<QByteArray> &again)
{
    QSet<QString> gone;
    std::vector<packages::List> read;
    std::vector<QByteArrayView> watched;
    for (size_t i = 0; i < names.size(); ++i) {
        if (lists[i]) {
            read.push_back(std::move(*lists[i]));
        } else {
            gone.insert(QString::fromUtf8(names[i].chopped(int(qstrlen(".list")))));
        }
    }
    m_index = PackageIndex::changed(*m_index, gone, read, again, lookBelow(root));
    // The folders new lists name, and those looked at again, watched (again).
    for (const packages::List &list : read) {
        const auto folders = PackageIndex::foldersOf(list.text);
        watched.insert(watched.end(), folders.begin(), folders.end());
    }
    for (const QByteArray &path : again) {
        const auto folders = m_index->folders(path);
        watched.insert(watched.end(), folders.begin(), folders.end());
    }
    const bool came = watchListed(root, watched);
    std::lock_guard lock(m_watchMutex);
    return !came && !m_watch.raced();
}

std::vector<QByteArray> PackageDatabase::Reader::spelledFolders(const std::set<QByteArray> &changed) const
{
    std::vector<QByteArray> spelled;
    const auto related = [](const QByteArray &a, const QByteArray &b) {
        return a == b || a.startsWith(b + '/') || b.startsWith(a + '/') || a == "/" || b == "/";
    };
    for (const QByteArray &path : changed) {
        if (!m_rootBytes.isEmpty() && path != m_rootBytes && !path.startsWith(m_rootBytes + '/'))
            continue;
        QByteArray machine = path.mid(m_rootBytes.size());
        if (machine.isEmpty())
            machine = "/";
        spelled.push_back(machine);
        // What a link on the way leads to is spelled through the link.
        for (const packages::TreeWays::Link &link : m_links)
            if (related(machine, link.at) || related(machine, link.target))
                spelled.push_back(link.spelled);
    }
    std::sort(spelled.begin(), spelled.end());
    spelled.erase(std::unique(spelled.begin(), spelled.end()), spelled.end());
    return spelled;
}

bool PackageDatabase::Reader::watchListed(int root, const std::vector<QByteArrayView> &folders)
{
    if (!m_watched || folders.empty())
        return false;
    // Each by its real path, and every link on its way as itself, so that a
    // link that dangles is watched where it is and its target seen to come.
    const auto index = m_index;
    packages::TreeWays ways(m_rootBytes, [&index](QByteArrayView path) { return index->isPlain(path); });
    std::set<QByteArray> targets;
    for (const QByteArrayView folder : folders)
        targets.insert(m_rootBytes + ways.realOf(folder.toByteArray()));
    for (const packages::TreeWays::Link &link : ways.links()) {
        targets.insert(m_rootBytes + link.at);
        const auto known = std::find_if(m_links.begin(), m_links.end(),
                                        [&](const packages::TreeWays::Link &l) { return l.spelled == link.spelled; });
        if (known == m_links.end())
            m_links.push_back(link);
        else
            *known = link;
    }
    std::vector<ChangeWatch::Target> watched;
    watched.reserve(targets.size());
    for (const QByteArray &target : targets)
        watched.push_back({target, false, ChangeWatch::Reach::AsFarAsItGoes});
    bool set = false;
    {
        std::lock_guard lock(m_watchMutex);
        set = m_watch.add(watched);
    }
    if (!set) {
        // The kernel will not watch them (out of watches): compared instead,
        // which holds the deed's question until they are watched again.
        m_watched = false;
        m_unwatched = true;
        return false;
    }
    // Come between the reading and the watch: no event tells it.
    std::vector<QByteArrayView> asked = folders;
    std::sort(asked.begin(), asked.end());
    for (const QByteArrayView folder : m_index->missingFolders())
        if (std::binary_search(asked.begin(), asked.end(), folder)
            && packages::openInTree(root, folder.toByteArray()).valid())
            return true;
    return false;
}

std::shared_ptr<PackageDatabase::Base> PackageDatabase::Reader::readBase(int root, const PackageIndex &lists) const
{
    auto base = std::make_shared<Base>();
    struct stat rootStatus {};
    const Identity top = ::fstat(root, &rootStatus) == 0 ? identityOf(rootStatus) : Identity{};
    qsizetype budget = kMaxStateFolders;
    for (const QString &state : stateFolders()) {
        const QByteArray machine = QFile::encodeName(state);
        const Fd opened = packages::openInTree(root, machine);
        struct stat st {};
        if (!opened.valid() || ::fstat(opened.get(), &st) != 0)
            continue;
        base->stateText.push_back(machine);
        base->state.insert(identityOf(st));
        packages::addTree(opened.get(), st, base->stateTrees, 0, budget);
        packages::walkUp(opened.get(), [&](const Identity &id, int) {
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
        const Fd opened = packages::openInTree(root, place);
        struct stat st {};
        if (opened.valid() && ::fstat(opened.get(), &st) == 0 && !lists.holds(identityOf(st))
            && !base->holders.contains(identityOf(st)) && !base->stateTrees.contains(identityOf(st)))
            base->people.insert(identityOf(st));
    }
    return base;
}

std::shared_ptr<const QHash<QString, qint64>> PackageDatabase::Reader::readStatus(int root) const
{
    const Fd dpkg = packages::openInTree(root, kDpkg);
    const auto text = dpkg.valid() ? packages::readWhole(dpkg.get(), "status") : std::nullopt;
    return std::make_shared<const QHash<QString, qint64>>(text ? packages::installedSizes(*text)
                                                               : QHash<QString, qint64>());
}

bool PackageDatabase::Reader::updatesPending(int root) const
{
    const Fd updates = packages::openInTree(root, kUpdates);
    if (!updates.valid())
        return false;
    // What cannot be listed may hold an interrupted run's updates.
    const std::optional<std::vector<QByteArray>> pending = entriesOf(updates.get());
    return !pending || !pending->empty();
}

std::shared_ptr<PackageDatabase::Snapshot> PackageDatabase::Reader::combined(bool available) const
{
    auto next = std::make_shared<Snapshot>();
    next->available = available;
    next->sound = sound();
    next->watched = m_watched && !m_unwatched;
    next->index = m_index;
    next->base = m_base;
    next->installedBytes = m_installed;
    return next;
}

void PackageDatabase::Reader::publish(std::shared_ptr<Snapshot> next)
{
    const bool unsettled = !next->sound || m_unwatched;
    if (unsettled && !m_toldUnsound) {
        const char *why = m_linked ? "a link on the way to the lists"
            : m_infoMissing        ? "the info folder cannot be opened"
            : m_infoUnlisted       ? "the info folder cannot be listed"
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
    m_trim = true;
    m_published.notify_all();
}

void PackageDatabase::Reader::readChanged(const ChangeWatch::Changes &changes)
{
    bool whole = changes.way || m_infoUnlisted;
    for (const size_t target : changes.targets)
        whole = whole || target != StatusTarget;
    const Fd root = whole ? Fd() : packages::openRoot(m_root);
    if (whole || !root.valid()) {
        readAll();
        return;
    }
    std::vector<QByteArray> names;
    bool updates = false;
    for (const auto &[target, name] : changes.entries) {
        if (target == UpdatesTarget) {
            updates = true;
        } else if (packages::endsWith(name.constData(), ".list")) {
            names.push_back(name);
        } else if (packages::endsWith(name.constData(), ".list-new")) {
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
    std::vector<std::optional<packages::List>> lists;
    if (!names.empty()) {
        const Fd info = packages::openInTree(root.get(), kInfo, O_RDONLY);
        if (!info.valid()) {
            readAll();
            return;
        }
        std::map<QByteArray, Seen> before;
        for (const QByteArray &name : names)
            if (const auto known = m_lists.find(name); known != m_lists.end())
                before.insert(*known);
        lists = readLists(info.get(), names);
        // Told of a write that left a list as it was read, or of a list
        // never read that is not there: nothing to do.
        for (size_t i = 0; i < names.size(); ++i) {
            const auto was = before.find(names[i]);
            const auto now = m_lists.find(names[i]);
            const bool same = lists[i] ? was != before.end() && was->second.hash == now->second.hash
                    && was->second.status.st_ino == now->second.status.st_ino
                                       : was == before.end();
            if (same) {
                lists.erase(lists.begin() + qsizetype(i));
                names.erase(names.begin() + qsizetype(i));
                --i;
            }
        }
    }
    const std::vector<QByteArray> again = spelledFolders(changes.paths);
    if (names.empty() && again.empty() && !status) {
        // An unreadable list gone or mended changes the snapshot's soundness alone.
        if (m_snapshot->sound != sound())
            publish(combined(m_available));
        m_busy = m_updates || !m_newLists.empty();
        return;
    }
    if ((!names.empty() || !again.empty()) && !takeIn(root.get(), names, std::move(lists), again)) {
        readAll();
        return;
    }
    if (status)
        m_installed = readStatus(root.get());
    publish(combined(m_available));
}

void PackageDatabase::Reader::compareStatus()
{
    const Fd root = packages::openRoot(m_root);
    if (!root.valid() || !(placeNow(root.get()) == m_place)
        || m_linked != (packages::linkOnTheWay(m_rootBytes + kInfo) || packages::linkOnTheWay(m_rootBytes + kStatus))) {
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
    const Fd info = packages::openInTree(root.get(), kInfo, O_RDONLY);
    // Lists not seen in a listing are taken as gone: a listing cut short by
    // an error is read whole instead, which tells it, once while it keeps
    // failing (unsound meanwhile, not read again at every look) and once
    // more when it is whole again.
    std::optional<std::vector<QByteArray>> listed =
        info.valid() ? packages::entriesOf(info.get()) : std::vector<QByteArray>();
    if (!listed || m_infoUnlisted) {
        if (listed.has_value() == m_infoUnlisted)
            readAll();
        return;
    }
    std::vector<QByteArray> changed;
    std::set<QByteArray> present;
    m_newLists.clear();
    for (QByteArray &name : *listed) {
        if (packages::endsWith(name.constData(), ".list-new")) {
            m_newLists.insert(std::move(name));
            continue;
        }
        if (!packages::endsWith(name.constData(), ".list"))
            continue;
        struct stat st {};
        if (::fstatat(info.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const auto known = m_lists.find(name);
        const bool same = known != m_lists.end() && known->second.status.st_ino == st.st_ino
            && known->second.status.st_size == st.st_size
            && nanoseconds(known->second.status.st_mtim) == nanoseconds(st.st_mtim)
            && nanoseconds(known->second.status.st_ctim) == nanoseconds(st.st_ctim);
        // Changed within a tick of its reading (or stamped in the future):
        // its times cannot tell a later change, so it is read again, alone.
        const bool racy = known != m_lists.end()
            && std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim))
                > nanoseconds(known->second.readAt) - kRacyNanoseconds;
        if (!same || racy)
            changed.push_back(name);
        present.insert(std::move(name));
    }
    std::vector<QByteArray> names;
    for (const auto &[name, seen] : m_lists)
        if (!present.count(name))
            names.push_back(name);
    std::vector<std::optional<packages::List>> lists(names.size());
    for (const QByteArray &name : names)
        m_lists.erase(name);
    m_updates = updatesPending(root.get());
    if (!changed.empty()) {
        std::map<QByteArray, Seen> before;
        for (const QByteArray &name : changed)
            if (const auto known = m_lists.find(name); known != m_lists.end())
                before.insert(*known);
        auto read = readLists(info.get(), changed);
        for (size_t i = 0; i < changed.size(); ++i) {
            // Read again for its time stamps alone and found the same: kept as it was.
            const auto was = before.find(changed[i]);
            if (read[i] && was != before.end() && was->second.hash == m_lists[changed[i]].hash
                && was->second.status.st_ino == m_lists[changed[i]].status.st_ino)
                continue;
            names.push_back(changed[i]);
            lists.push_back(std::move(read[i]));
        }
    }
    m_busy = m_updates || !m_newLists.empty();
    if (names.empty() && !statusChanged) {
        if (m_snapshot->sound != sound())
            publish(combined(m_available));
        return;
    }
    if (!names.empty())
        takeIn(root.get(), names, std::move(lists), {});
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
    const QByteArray key = packages::withoutTrailingSlashes(machinePath(path));
    const Fd folder = packages::openFolderOf(m_root, key);
    const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
    struct stat st {};
    if (folder.valid() && ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        if (const auto package = snapshot->packageAt(folder.get(), name, st))
            return snapshot->index->package(*package);
    const auto package = snapshot->index->packageByText(key);
    return package ? snapshot->index->package(*package) : QString();
}

bool PackageDatabase::holdsPackagedFiles(const QString &path) const
{
    const auto snapshot = latest();
    // Every change made before the question is read: only an unsound
    // reading or dpkg at work leave the lists short of the truth.
    const bool settled = snapshot->sound && !m_reader->busy();
    const QByteArray key = packages::withoutTrailingSlashes(machinePath(path));
    if (key == "/" || key.isEmpty())
        return !snapshot->index->empty() || !snapshot->base->state.isEmpty() || !settled;
    if (snapshot->holdsByText(key))
        return true;
    // By identity: the item's folder reached as the system reaches it.
    const Fd folder = packages::openFolderOf(m_root, key);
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
    return !package.isEmpty() && latest()->index->isInstalled(package);
}

bool PackageDatabase::isNamedByPackages(const QString &path) const
{
    if (holdsPackagedFiles(path))
        return true;
    const QByteArray key = packages::withoutTrailingSlashes(machinePath(path));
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
        if (file.open(QIODevice::ReadOnly) && packages::namesPath(file.readAll(), key))
            return true;
    }
    return false;
}

QHash<QString, QStringList> PackageDatabase::programsByName() const
{
    const auto snapshot = latest();
    const PackageIndex &index = *snapshot->index;
    QHash<QString, QStringList> programs;
    for (const QByteArrayView folder : index.folders()) {
        const QByteArrayView name = folder.sliced(folder.lastIndexOf('/') + 1);
        if (name != "bin" && name != "sbin" && name != "games" && name != "libexec")
            continue;
        for (const auto &[program, package] : index.itemsIn(folder)) {
            QStringList &owners = programs[QString::fromUtf8(program).toLower()];
            if (!owners.contains(index.package(package)))
                owners.append(index.package(package));
        }
    }
    return programs;
}
