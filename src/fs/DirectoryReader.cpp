#include "fs/DirectoryReader.h"

#include "core/FolderInfo.h"
#include "core/Service.h"
#include "fs/LinkFreePath.h"
#include "platform/FolderEntries.h"
#include "platform/MountBoundary.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fsinternal {

bool EntryStat::isDirectory() const
{
    return S_ISDIR(mode);
}

bool statAt(int dirfd, const char *name, bool follow, bool wantBirthTime, EntryStat &out)
{
    struct statx sx;
    // Birth time always: it costs nothing more and tells a folder from one
    // made anew under the same inode number.
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    const int flags = (follow ? 0 : AT_SYMLINK_NOFOLLOW) | (name[0] ? 0 : AT_EMPTY_PATH) | AT_STATX_SYNC_AS_STAT;
    if (statx(dirfd, name, flags, mask, &sx) != 0)
        return false;
    out.mode = sx.stx_mode;
    out.uid = sx.stx_uid;
    out.nlink = sx.stx_nlink;
    out.size = int64_t(sx.stx_size);
    out.ino = sx.stx_ino;
    out.dev = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.mtimeSec = sx.stx_mtime.tv_sec;
    out.mtimeNsec = sx.stx_mtime.tv_nsec;
    out.ctimeSec = sx.stx_ctime.tv_sec;
    out.ctimeNsec = sx.stx_ctime.tv_nsec;
    out.birthRead = (sx.stx_mask & STATX_BTIME) != 0;
    out.hasBirthTime = wantBirthTime && out.birthRead;
    if (out.birthRead) {
        out.btimeSec = sx.stx_btime.tv_sec;
        out.btimeNsec = sx.stx_btime.tv_nsec;
    }
    out.mountRoot = MountBoundary::mountRootOf(sx);
    return true;
}

bool beginsMount(const EntryStat &entry, const EntryStat &folder)
{
    return MountBoundary::beginsMount(entry.mountRoot, entry.dev, folder.dev);
}

bool DirAccess::allowsDeleting(const EntryStat &entry) const
{
    if (!writable)
        return false;
    if (!sticky)
        return true;
    const uid_t me = geteuid();
    return me == 0 || me == entry.uid || me == uid;
}

DirHandle::~DirHandle()
{
    if (m_fd >= 0)
        close(m_fd);
}

namespace {

DirHandleRef wrap(int fd)
{
    if (fd < 0)
        return {};
    return std::make_shared<DirHandle>(fd);
}

int openRetrying(const std::function<int()> &open)
{
    // Many walks at once may briefly hold many descriptors; wait a little
    // rather than take a folder for unreadable.
    for (int attempt = 0;; ++attempt) {
        const int fd = open();
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || attempt >= 200)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

DirHandleRef openDirAt(const DirHandleRef &parent, const std::string &name)
{
    if (!parent)
        return {};
    const int pfd = parent->fd();
    return wrap(
        openRetrying([&] { return openat(pfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
}

DirHandleRef openDirPath(const QString &path)
{
    const QByteArray encoded = Service::encodeFileName(path);
    return wrap(openRetrying([&] { return open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

namespace {

// The anchor a root is reached from (the home folder, or "/"), open, and
// the components below it; none when the path names nothing reachable.
struct Anchored {
    int fd = -1;
    QByteArray from; // the anchor's path, ending in "/"
    QList<QByteArray> below;
};

std::optional<Anchored> anchor(const QString &path)
{
    const auto parts = LinkFreePath::componentsOf(Service::encodeFileName(path));
    if (!parts)
        return std::nullopt;
    QList<QByteArray> homeParts;
    if (const auto home = LinkFreePath::componentsOf(Service::encodeFileName(FolderInfo::getUserHomeDirectory())))
        homeParts = *home;
    const bool belowHome = !homeParts.empty() && parts->size() >= homeParts.size()
        && std::equal(homeParts.cbegin(), homeParts.cend(), parts->cbegin());
    Anchored a;
    QByteArray from = "/";
    if (belowHome) {
        for (const QByteArray &part : homeParts)
            from += part + '/';
        a.below = parts->mid(homeParts.size());
    } else {
        a.below = *parts;
    }
    a.fd = openRetrying([&] { return ::open(from.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (a.fd < 0)
        return std::nullopt;
    a.from = from;
    return a;
}

// The first symbolic link on the way from the anchor to `path`, the path's
// own last component included; none when there is none (a folder missing).
std::optional<QByteArray> linkOnTheWay(const QString &path)
{
    auto a = anchor(path);
    if (!a)
        return std::nullopt;
    LinkFreePath::Fd current(a->fd);
    QByteArray at = a->from;
    for (const QByteArray &part : std::as_const(a->below)) {
        at += part;
        struct stat st {};
        if (::fstatat(current.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        if (S_ISLNK(st.st_mode))
            return at;
        current.reset(::openat(current.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!current.valid())
            return std::nullopt;
        at += '/';
    }
    return std::nullopt;
}

// From the anchor down to the folder holding the last component, no link
// followed; the anchor's descriptor is taken over. -1 when a folder on the
// way is a link or missing.
int folderOfLast(Anchored &a)
{
    const LinkFreePath::Fd anchor(a.fd);
    a.fd = -1;
    const QList<QByteArray> above = a.below.mid(0, a.below.size() - 1);
    return openRetrying([&] { return LinkFreePath::openBelow(anchor.get(), above, O_PATH | O_DIRECTORY); });
}

// A category's root with a view on its way is refused; `left` hears which.
bool refusedForAView(std::optional<QByteArray> found, LeftInView *left)
{
    if (found && left) {
        left->reason = LeftInView::Reason::View;
        left->view = Service::decodeFileName(*found);
    }
    return found.has_value();
}

// A category's root not reached: when a link at it or on its way is why,
// `left` hears which.
void toldIfLinked(const QString &path, RootOf of, LeftInView *left)
{
    if (of != RootOf::Category || !left)
        return;
    if (const auto link = linkOnTheWay(path)) {
        left->reason = LeftInView::Reason::Link;
        left->view = Service::decodeFileName(*link);
    }
}

// The root as lookAtRoot finds it, a view on its way told.
std::optional<RootItem> lookAtReachedRoot(const QString &path, bool wantBirthTime, RootOf of, LeftInView *left)
{
    auto a = anchor(path);
    if (!a)
        return std::nullopt;
    RootItem item;
    if (a->below.empty()) {
        const int fd = a->fd;
        const bool ok = statAt(fd, "", false, wantBirthTime, item.st);
        ::close(fd);
        if (!ok)
            return std::nullopt;
        item.name = ".";
        return item;
    }
    const int folder = folderOfLast(*a);
    if (folder < 0)
        return std::nullopt;
    item.folder = wrap(folder);
    item.name = a->below.back().toStdString();
    if (!item.folder || !statAt(item.folder->fd(), item.name.c_str(), false, wantBirthTime, item.st)
        || S_ISLNK(item.st.mode))
        return std::nullopt;
    if (of == RootOf::Category) {
        // Another folder shown here, or on the way here, is that folder's.
        const QByteArray encoded = Service::encodeFileName(path);
        if (item.st.isDirectory()) {
            const LinkFreePath::Fd self(
                ::openat(item.folder->fd(), item.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!self.valid() || refusedForAView(LinkFreePath::viewOnTheWay(self.get(), encoded), left))
                return std::nullopt;
        } else if (refusedForAView(
                       LinkFreePath::viewOnTheWay(item.folder->fd(), encoded.left(encoded.lastIndexOf('/'))), left)) {
            return std::nullopt;
        }
    }
    return item;
}

} // namespace

std::optional<RootItem> lookAtRoot(const QString &path, bool wantBirthTime, RootOf of, LeftInView *left)
{
    const std::optional<RootItem> item = lookAtReachedRoot(path, wantBirthTime, of, left);
    if (!item && left && left->view.isEmpty())
        toldIfLinked(path, of, left);
    return item;
}

DirHandleRef openRootDir(const QString &path, RootOf of, LeftInView *left)
{
    auto a = anchor(path);
    if (!a)
        return {};
    if (a->below.empty()) {
        const int fd = openRetrying([&] { return ::openat(a->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        ::close(a->fd);
        return wrap(fd);
    }
    const LinkFreePath::Fd anchor(a->fd);
    const int fd =
        openRetrying([&] { return LinkFreePath::openBelow(anchor.get(), a->below, O_RDONLY | O_DIRECTORY); });
    if (fd < 0)
        toldIfLinked(path, of, left);
    if (fd >= 0 && of == RootOf::Category
        && refusedForAView(LinkFreePath::viewOnTheWay(fd, Service::encodeFileName(path)), left)) {
        ::close(fd);
        return {};
    }
    return wrap(fd);
}

bool readListing(const DirHandleRef &dir, Listing &out, bool wantBirthTime)
{
    out.entries.clear();
    out.ok = false;
    if (!dir)
        return false;
    const int fd = dir->fd();
    {
        struct statx sx;
        if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) != 0)
            return false;
        out.self.mode = sx.stx_mode;
        out.self.uid = sx.stx_uid;
        out.self.ino = sx.stx_ino;
        out.self.dev = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
        out.self.mountRoot = MountBoundary::mountRootOf(sx);
    }
    out.access.writable = faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    out.access.sticky = (out.self.mode & S_ISVTX) != 0;
    out.access.uid = out.self.uid;

    const FolderEntries::Listing read = FolderEntries::forEach(fd, [&](const FolderEntries::Entry &entry) {
        Entry &e = out.entries.emplace_back();
        e.name = entry.name;
        e.statOk = statAt(fd, e.name.c_str(), false, wantBirthTime, e.st);
    });
    if (read != FolderEntries::Listing::Complete) {
        out.entries.clear();
        return false;
    }
    out.ok = true;
    return true;
}

// --- pool ---

WalkPool &WalkPool::shared()
{
    static WalkPool *pool = new WalkPool; // lives for the whole run; its threads never end
    return *pool;
}

WalkPool::WalkPool()
{
    // Deep trees keep one descriptor per level open; lift the soft limit.
    rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 1u << 20);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    // The processors this process may run on (its affinity), not the
    // machine's: a walk kept to three of them gains nothing from sixteen.
    const unsigned hw = unsigned(std::max(0, QThread::idealThreadCount()));
    m_threadCount = int(std::clamp(hw == 0 ? 4u : hw, 2u, 16u));
    for (int i = 0; i < m_threadCount; ++i)
        std::thread([this] { workerLoop(); }).detach();
}

void WalkPool::submit(Task task)
{
    // Only a thread that sleeps is woken: a signal for nobody still costs
    // the condition variable's lock, which every folder of every walk takes.
    bool wakeWorker = false, wakeWaiter = false;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        wakeWorker = m_idleWorkers > 0;
        wakeWaiter = m_sleepingWaiters > 0;
    }
    if (wakeWorker)
        m_workCv.notify_one();
    if (wakeWaiter)
        m_waitCv.notify_one();
}

bool WalkPool::runOne()
{
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return false;
        task = std::move(m_tasks.back());
        m_tasks.pop_back();
    }
    task();
    return true;
}

void WalkPool::workerLoop()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            ++m_idleWorkers;
            m_workCv.wait(lock, [this] { return !m_tasks.empty(); });
            --m_idleWorkers;
            task = std::move(m_tasks.back());
            m_tasks.pop_back();
        }
        task();
    }
}

void WalkPool::helpUntil(const std::function<bool()> &done, const std::function<void()> &poll)
{
    while (!done()) {
        if (runOne())
            continue;
        if (poll)
            poll();
        // `done` is asked again under the lock that wakeWaiters takes, so an
        // end that comes between the look above and the wait is not slept
        // through; the time limit is for `poll` alone.
        std::unique_lock lock(m_mutex);
        ++m_sleepingWaiters;
        m_waitCv.wait_for(lock, std::chrono::milliseconds(2), [&] { return !m_tasks.empty() || done(); });
        --m_sleepingWaiters;
    }
}

void WalkPool::wakeWaiters()
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_sleepingWaiters > 0;
    }
    if (wake)
        m_waitCv.notify_all();
}

// --- sizes ---

SizeJob::SizeJob(bool retain, bool wantBirthTime)
    : m_root(std::make_unique<SizeNode>()), m_retain(retain), m_birth(wantBirthTime)
{}

SizeJob::~SizeJob() = default;

std::shared_ptr<SizeJob> SizeJob::start(DirHandleRef parent, std::string name, bool retain, bool wantBirthTime)
{
    std::shared_ptr<SizeJob> job(new SizeJob(retain, wantBirthTime));
    job->m_root->name = std::move(name);
    SizeNode *root = job->m_root.get();
    WalkPool::shared().submit([job, root, parent] { job->read(root, parent, {}); });
    return job;
}

std::shared_ptr<SizeJob> SizeJob::startAt(DirHandleRef dir, bool retain, bool wantBirthTime)
{
    std::shared_ptr<SizeJob> job(new SizeJob(retain, wantBirthTime));
    SizeNode *root = job->m_root.get();
    WalkPool::shared().submit([job, root, dir] { job->read(root, {}, dir); });
    return job;
}

void SizeJob::wait(const std::function<void()> &poll)
{
    WalkPool::shared().helpUntil([this] { return isDone(); }, poll);
}

bool SizeJob::isLoop(const SizeNode *node) const
{
    for (const SizeNode *up = node->parent; up; up = up->parent)
        if (up->self.dev == node->self.dev && up->self.ino == node->self.ino)
            return true;
    return false;
}

void SizeJob::read(SizeNode *node, const DirHandleRef &parent, const DirHandleRef &self)
{
    if (isCancelled()) {
        complete(node);
        return;
    }
    const DirHandleRef handle = self ? self : openDirAt(parent, node->name);
    if (!handle) {
        complete(node);
        return;
    }
    const int fd = handle->fd();
    std::vector<SizeNode *> children;
    int64_t own = 0;
    std::unique_ptr<LinkMap> links;
    auto countFile = [&](const EntryStat &st) {
        if (st.nlink > 1) {
            if (!links)
                links = std::make_unique<LinkMap>();
            if (!links->emplace(LinkKey{st.dev, st.ino}, st.size).second)
                return; // another name of a file already counted here
        }
        own += st.size;
    };
    auto newChild = [&](const std::string &name) {
        auto child = std::make_unique<SizeNode>();
        child->parent = node;
        child->name = name;
        SizeNode *raw = child.get();
        if (m_retain)
            node->owned.push_back(std::move(child));
        else
            child.release(); // deleted once merged into its parent
        children.push_back(raw);
        return raw;
    };

    if (m_retain) {
        if (!readListing(handle, node->listing, m_birth)) {
            complete(node);
            return;
        }
        node->self = node->listing.self;
        if (isLoop(node)) {
            node->listing.entries.clear();
            complete(node);
            return;
        }
        node->childByEntry.assign(node->listing.entries.size(), nullptr);
        for (size_t i = 0; i < node->listing.entries.size(); ++i) {
            const Entry &e = node->listing.entries[i];
            // What is mounted below is not the folder's to count.
            if (!e.statOk || beginsMount(e.st, node->self))
                continue;
            if (e.st.isDirectory()) {
                SizeNode *child = newChild(e.name);
                child->self = e.st;
                node->childByEntry[i] = child;
            } else {
                countFile(e.st);
            }
        }
    } else {
        if (!statAt(fd, "", false, false, node->self)) {
            complete(node);
            return;
        }
        // A folder mounted below the measured one (a bind mount too) is left out.
        if (isLoop(node) || (node->parent && beginsMount(node->self, node->parent->self))) {
            complete(node);
            return;
        }
        const FolderEntries::Listing read = FolderEntries::forEach(fd, [&](const FolderEntries::Entry &entry) {
            const char *name = entry.name.data();
            if (entry.type == DT_DIR) {
                newChild(name);
                return;
            }
            EntryStat st;
            if (!statAt(fd, name, false, false, st))
                return;
            if (S_ISDIR(st.mode)) {
                newChild(name);
                return;
            }
            if (!beginsMount(st, node->self))
                countFile(st);
        });
        // Cut short by an error, it is a folder that cannot be read, as
        // readListing tells it: no part of it counts.
        if (read != FolderEntries::Listing::Complete) {
            for (SizeNode *child : children)
                delete child;
            complete(node);
            return;
        }
    }
    node->readOk = true;
    node->bytes = own;
    node->links = std::move(links);
    node->pending.fetch_add(int(children.size()), std::memory_order_relaxed);
    auto me = shared_from_this();
    for (SizeNode *child : children)
        WalkPool::shared().submit([me, child, handle] { me->read(child, handle, {}); });
    complete(node);
}

void SizeJob::complete(SizeNode *node)
{
    if (node->pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    SizeNode *parent = node->parent;
    if (!parent) {
        m_done.store(true, std::memory_order_release);
        WalkPool::shared().wakeWaiters();
        return;
    }
    {
        std::lock_guard lock(parent->mutex);
        parent->bytes += node->bytes;
        if (node->links) {
            if (!parent->links)
                parent->links = std::make_unique<LinkMap>();
            for (const auto &[key, size] : *node->links)
                if (!parent->links->emplace(key, size).second)
                    parent->bytes -= size; // the same file below two children of this folder
        }
    }
    node->links.reset();
    if (!m_retain)
        delete node;
    complete(parent);
}

} // namespace fsinternal
