#pragma once

// Low-level directory reading shared by the walker and the size rules:
// directories are opened relative to their parent's descriptor (never by
// re-resolving a full path), symbolic links are never followed below a root,
// and subtrees are read in parallel on one bounded pool.

#include "core/DetailInfo.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fsinternal {

struct EntryStat {
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint64_t nlink = 0;
    int64_t size = 0;
    uint64_t ino = 0;
    uint64_t dev = 0;
    int64_t mtimeSec = 0;
    uint32_t mtimeNsec = 0;
    int64_t ctimeSec = 0;
    uint32_t ctimeNsec = 0;
    int64_t btimeSec = 0;
    uint32_t btimeNsec = 0;
    bool hasBirthTime = false;     // asked for, and known
    bool birthRead = false;        // known, asked for or not (for telling a folder from its replacement)
    std::optional<bool> mountRoot; // the root of a mount (a bind mount too); none where the kernel does not tell

    bool isDirectory() const;
};

// Whether a mount begins at an entry of the folder that lists it (see
// MountBoundary::beginsMount): a walk neither lists nor enters it, as `du -x`
// and `rm --one-file-system` leave it. A btrfs subvolume that is not mounted
// is walked as part of its folder, each item with its own device.
bool beginsMount(const EntryStat &entry, const EntryStat &folder);

// statx relative to `dirfd`; `follow` decides whether a final symbolic link
// is followed. Birth time is asked for only when `wantBirthTime`.
bool statAt(int dirfd, const char *name, bool follow, bool wantBirthTime, EntryStat &out);

struct Entry {
    std::string name;
    EntryStat st;
    bool statOk = false;
};

// What deleting an entry of a directory needs: write and search permission
// on the directory, and with the sticky bit, owning the entry or the directory.
struct DirAccess {
    bool writable = false;
    bool sticky = false;
    uint32_t uid = 0;

    bool allowsDeleting(const EntryStat &entry) const;
};

// An open directory, shared by whoever opens entries inside it.
class DirHandle
{
public:
    explicit DirHandle(int fd) : m_fd(fd) {}
    ~DirHandle();
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

using DirHandleRef = std::shared_ptr<DirHandle>;

// Opens `name` inside `parent` without following a symbolic link.
DirHandleRef openDirAt(const DirHandleRef &parent, const std::string &name);
// Opens a root by path; a symbolic link at the root is followed.
DirHandleRef openDirPath(const QString &path);

// Where a scan starts. A root is reached from the home folder (the way to
// the home is the machine's own) or, outside the home, from "/", one folder
// at a time without following a link: a root that is a link, or lies below
// one, is neither listed nor followed.
// Whose a root is. A category's (a trash, a cache, a junk folder) is no
// root at all when a view of a folder shown elsewhere lies anywhere on its
// way from the home or "/" (see LinkFreePath::viewOnTheWay): its entries
// are that folder's. One the user named (the home, a picked folder) is the
// user's choice, and is walked whatever mount it is.
enum class RootOf { Category, User };
// The root folder so opened; null when it cannot be reached that way. A
// category's root refused for a view on its way, or for a link at it or on
// its way, says so in `left` (its reason and folder), when given.
DirHandleRef openRootDir(const QString &path, RootOf of = RootOf::Category, LeftInView *left = nullptr);
// A root that may be a file: its folder so opened (O_PATH: for looking and
// opening from, not for reading) and its own status, not following a link
// at its end; none when it cannot be reached that way or is itself a link.
// For the home or "/" itself, no folder and the name "."; `left` as above.
struct RootItem {
    DirHandleRef folder;
    std::string name;
    EntryStat st;
};
std::optional<RootItem> lookAtRoot(const QString &path, bool wantBirthTime, RootOf of = RootOf::Category,
                                   LeftInView *left = nullptr);

struct Listing {
    std::vector<Entry> entries;
    EntryStat self;
    DirAccess access;
    bool ok = false;
};

// Reads every entry of an open directory (each once; "." and ".." left out)
// with its status and the directory's own status and access. False when the
// directory cannot be read, or its listing was cut short by an error: a
// part of a folder is not the folder.
bool readListing(const DirHandleRef &dir, Listing &out, bool wantBirthTime);

// The bounded pool that reads subtrees. Waiters help: a thread that waits for
// work of the pool runs queued tasks meanwhile, so waiting never deadlocks.
class WalkPool
{
public:
    using Task = std::function<void()>;
    static WalkPool &shared();

    void submit(Task task);
    // Runs tasks on the calling thread until `done()` holds; `poll` is called
    // every few milliseconds while there is nothing to run. `done` is also
    // asked under the pool's lock: it must be a quick look. Whatever makes it
    // hold calls wakeWaiters() afterwards.
    void helpUntil(const std::function<bool()> &done, const std::function<void()> &poll = {});
    void wakeWaiters();
    int threadCount() const { return m_threadCount; }

private:
    WalkPool();
    bool runOne();
    void workerLoop();

    std::mutex m_mutex;
    std::condition_variable m_workCv;
    std::condition_variable m_waitCv;
    std::vector<Task> m_tasks; // a stack: the newest (deepest) directory first keeps few descriptors open
    int m_threadCount = 0;
    int m_idleWorkers = 0;     // workers waiting for a task (under m_mutex)
    int m_sleepingWaiters = 0; // helpUntil callers waiting (under m_mutex)
};

struct LinkKey {
    uint64_t dev;
    uint64_t ino;
    bool operator==(const LinkKey &) const = default;
};
struct LinkKeyHash {
    size_t operator()(const LinkKey &k) const noexcept { return std::hash<uint64_t>()(k.ino * 1000003u ^ k.dev); }
};
using LinkMap = std::unordered_map<LinkKey, int64_t, LinkKeyHash>;

class SizeJob;

// One directory of a subtree being sized.
struct SizeNode {
    SizeNode *parent = nullptr;
    std::string name;
    std::atomic<int> pending{1};
    std::mutex mutex;
    int64_t bytes = 0;              // files below, each multi-link file once
    std::unique_ptr<LinkMap> links; // multi-link files below, for counting them once higher up
    bool readOk = false;
    EntryStat self;
    // Kept when the job retains the tree (for a walk that enters it afterwards):
    Listing listing;
    std::vector<SizeNode *> childByEntry; // parallel to listing.entries
    std::vector<std::unique_ptr<SizeNode>> owned;
};

// The recursive size of one directory: every file below it (hidden ones and
// package contents included), symbolic links counted by their own size and
// never followed, each hard-linked file once. Directories are read in parallel
// and sizes add up bottom-up as each directory completes.
class SizeJob : public std::enable_shared_from_this<SizeJob>
{
public:
    // `retain` keeps the listings and per-directory totals for a later walk.
    static std::shared_ptr<SizeJob> start(DirHandleRef parent, std::string name, bool retain, bool wantBirthTime);
    static std::shared_ptr<SizeJob> startAt(DirHandleRef dir, bool retain, bool wantBirthTime);
    ~SizeJob();

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    int64_t total() const { return m_root->bytes; }
    SizeNode *root() const { return m_root.get(); }
    void wait(const std::function<void()> &poll = {});

private:
    SizeJob(bool retain, bool wantBirthTime);
    void read(SizeNode *node, const DirHandleRef &parent, const DirHandleRef &self);
    void complete(SizeNode *node);
    bool isLoop(const SizeNode *node) const;

    std::unique_ptr<SizeNode> m_root;
    bool m_retain;
    bool m_birth;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancelled{false};
};

} // namespace fsinternal
