#include "fs/CheckedRemoval.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Result = CheckedRemoval::Result;
using Outcome = CheckedRemoval::Outcome;
using Reason = CheckedRemoval::Reason;
using Expect = CheckedRemoval::Expect;

Result skipped(Reason reason)
{
    return {Outcome::Skipped, reason, 0};
}
Result failed(int error)
{
    return {Outcome::Failed, error == EACCES || error == EPERM || error == EROFS ? Reason::NotPermitted : Reason::Other,
            error};
}
Result done()
{
    return {Outcome::Removed, Reason::None, 0};
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The parent of an item, opened without following a link anywhere on the
// way, and the item's own name in it.
struct Place {
    Fd parent;
    QByteArray name;
    std::optional<Result> problem;
};

void openPlace(const QByteArray &rawPath, Place &place)
{
    QByteArray path = rawPath;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!path.startsWith('/') || path == "/") {
        place.problem = failed(EINVAL);
        return;
    }
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        if (part == "." || part == "..") {
            place.problem = failed(EINVAL);
            return;
        }
    }
    place.parent.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.parent.get() < 0) {
        place.problem = failed(errno);
        return;
    }
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        if (part.isEmpty())
            continue;
        const int next = ::openat(place.parent.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            if (error == ENOENT) {
                place.problem = skipped(Reason::Gone);
            } else if (error == ENOTDIR || error == ELOOP) {
                // A link (or a file) where a folder was.
                place.problem = skipped(Reason::ThroughLink);
            } else {
                place.problem = failed(error);
            }
            return;
        }
        place.parent.reset(next);
    }
    place.name = parts.constLast();
}

// The entry checked against the record; none when it may go.
std::optional<Result> compare(const SeenStat &now, const std::optional<SeenStat> &seen, Expect expect)
{
    if (seen)
        return seen->sameItemAs(now) ? std::nullopt : std::optional(skipped(Reason::Changed));
    const bool folder = now.isFolder();
    if ((expect == Expect::Folder && !folder) || (expect == Expect::NotFolder && folder))
        return skipped(Reason::Changed);
    return std::nullopt;
}

// The bytes an unlink of this entry gives back to its file system: the
// blocks it holds (a sparse file's, not its length) when this is its last
// name. A folder's own blocks go with it.
qint64 freedBy(const struct stat &st)
{
    const bool lastName = S_ISDIR(st.st_mode) || st.st_nlink == 1;
    return lastName ? qint64(st.st_blocks) * 512 : 0;
}

// Where a folder's own file system is: its device, and whether it is the
// root of a mount (a bind mount of the same device too).
struct Mounted {
    dev_t dev = 0;
    bool mountRoot = false;
};

std::optional<Mounted> mountedAt(int dirfd, const char *name)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name[0] ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_TYPE, &sx) != 0)
        return std::nullopt;
    return Mounted{makedev(sx.stx_dev_major, sx.stx_dev_minor),
                   (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0};
}

// The marker removeBelow gives for what it left because of a mount.
constexpr int kHeldMount = EXDEV;
// ... and for what the caller's vouch refused.
constexpr int kRefused = ECANCELED;

using Vouch = CheckedRemoval::Vouch;

QByteArray below(const QByteArray &folder, const char *name)
{
    return folder.isEmpty() ? QByteArray(name) : folder + '/' + name;
}

// Whether the vouch accepts every entry under the folder open on `fd`.
bool vouchedThroughout(int fd, const QByteArray &where, const Vouch &vouch)
{
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    bool all = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::optional<SeenStat> now = SeenStat::at(::dirfd(dir), name);
        const QByteArray path = below(where, name);
        if (!now || !vouch(path, *now)) {
            all = false;
            break;
        }
        if (!now->isFolder())
            continue;
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool inner = child >= 0 && vouchedThroughout(child, path, vouch);
        if (child >= 0)
            ::close(child);
        if (!inner) {
            all = false;
            break;
        }
    }
    ::closedir(dir);
    return all;
}

// Empties the folder open on `folder` (taken over and closed), working on
// descriptors and names as bytes. Goes on past what cannot be removed; the
// first error when anything stays, 0 otherwise.
int removeBelow(int folder, qint64 &freed, const Vouch *vouch = nullptr, const QByteArray &where = {})
{
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        const int error = errno;
        ::close(folder);
        return error;
    }
    const int fd = ::dirfd(dir);
    int firstError = 0;
    bool heldMount = false;
    bool refused = false;
    const auto note = [&](int error) {
        if (!firstError)
            firstError = error;
    };
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        const int error = errno;
        ::closedir(dir);
        return error;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                note(errno);
            continue;
        }
        // Another file system mounted here stays, with all it holds.
        const std::optional<Mounted> mounted = mountedAt(fd, name);
        if (st.st_dev != self.st_dev || (mounted && mounted->mountRoot)) {
            heldMount = true;
            continue;
        }
        const QByteArray path = vouch ? below(where, name) : QByteArray();
        if (vouch) {
            const std::optional<SeenStat> now = SeenStat::at(fd, name);
            if (!now || !(*vouch)(path, *now)) {
                refused = true;
                continue;
            }
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(fd, name, 0) == 0)
                freed += freedBy(st);
            else if (errno != ENOENT)
                note(errno);
            continue;
        }
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            note(errno);
            continue;
        }
        // Mounted over between the look and the open: left as well.
        const std::optional<Mounted> opened = mountedAt(child, "");
        if (!opened || opened->dev != self.st_dev || opened->mountRoot) {
            ::close(child);
            heldMount = true;
            continue;
        }
        if (const int error = removeBelow(child, freed, vouch, path)) {
            if (error == kHeldMount)
                heldMount = true;
            else if (error == kRefused)
                refused = true;
            else
                note(error);
            continue;
        }
        if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
            freed += freedBy(st);
        else if (errno != ENOENT)
            note(errno);
    }
    ::closedir(dir);
    // The user hears of the mount first: it explains the rest that stayed.
    return heldMount ? kHeldMount : refused ? kRefused : firstError;
}

Result run(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect, bool deed,
           const Vouch *vouch = nullptr)
{
    Place place;
    openPlace(seen ? seen->path : path, place);
    if (place.problem) {
        // Looking is all the app may do for the helper; where even that is
        // refused, there is nothing to compare.
        if (!deed && place.problem->reason == Reason::NotPermitted)
            return done();
        return *place.problem;
    }
    const char *name = place.name.constData();
    const std::optional<SeenStat> now = SeenStat::at(place.parent.get(), name);
    if (!now) {
        const int error = errno;
        if (error == ENOENT)
            return skipped(Reason::Gone);
        if (!deed && (error == EACCES || error == EPERM))
            return done();
        return failed(error);
    }
    if (const auto differs = compare(*now, seen, expect))
        return *differs;
    if (!deed)
        return done();
    if (!now->isFolder()) {
        if (vouch && !(*vouch)(QByteArray(), *now))
            return skipped(Reason::Changed);
        struct stat st {};
        const qint64 freed = ::fstatat(place.parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? freedBy(st) : 0;
        if (::unlinkat(place.parent.get(), name, 0) != 0)
            return errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
        Result result = done();
        result.freed = freed;
        return result;
    }
    Fd folder(::openat(place.parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return skipped(Reason::Gone);
        return error == ELOOP || error == ENOTDIR ? skipped(Reason::Changed) : failed(error);
    }
    // The folder opened must be the one just compared.
    const std::optional<SeenStat> opened = SeenStat::at(folder.get(), "");
    if (!opened)
        return failed(errno);
    if (opened->dev != now->dev || opened->ino != now->ino)
        return skipped(Reason::Changed);
    // A folder that is itself a mount point is not the place's to empty.
    const std::optional<Mounted> itself = mountedAt(folder.get(), "");
    struct stat placeStatus {};
    if (!itself || ::fstat(place.parent.get(), &placeStatus) != 0)
        return failed(errno);
    if (itself->mountRoot || itself->dev != placeStatus.st_dev)
        return {Outcome::Failed, Reason::HoldsMount, kHeldMount};
    if (vouch && (!(*vouch)(QByteArray(), *opened) || !vouchedThroughout(folder.get(), QByteArray(), *vouch)))
        return skipped(Reason::Changed);
    struct stat own {};
    const bool measured = ::fstat(folder.get(), &own) == 0;
    qint64 freed = 0;
    const int error = removeBelow(folder.release(), freed, vouch);
    Result result = error == kHeldMount ? Result{Outcome::Failed, Reason::HoldsMount, kHeldMount}
        : error == kRefused             ? Result{Outcome::Failed, Reason::Changed, 0}
        : error                         ? failed(error)
                                        : done();
    if (!error) {
        if (::unlinkat(place.parent.get(), name, AT_REMOVEDIR) == 0)
            freed += measured ? freedBy(own) : 0;
        else
            result = errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
    }
    // What went before a failure is gone all the same.
    result.freed = freed;
    return result;
}

} // namespace

CheckedRemoval::Result CheckedRemoval::remove(const SeenStat &seen)
{
    return run(seen.path, seen, Expect::Any, true);
}

CheckedRemoval::Result CheckedRemoval::remove(const QByteArray &path, Expect expect)
{
    return run(path, std::nullopt, expect, true);
}

CheckedRemoval::Result CheckedRemoval::remove(const QByteArray &path, const std::optional<SeenStat> &seen,
                                              Expect expect)
{
    return run(path, seen, expect, true);
}

CheckedRemoval::Result CheckedRemoval::remove(const QByteArray &path, const std::optional<SeenStat> &seen,
                                              Expect expect, const Vouch &vouch)
{
    return run(path, seen, expect, true, vouch ? &vouch : nullptr);
}

CheckedRemoval::Result CheckedRemoval::check(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect)
{
    return run(path, seen, expect, false);
}

QString CheckedRemoval::text(Reason reason)
{
    switch (reason) {
    case Reason::None: return {};
    case Reason::Changed: return QStringLiteral("changed since the scan");
    case Reason::Gone: return QStringLiteral("no longer there");
    case Reason::ThroughLink: return QStringLiteral("a folder on its way is now a link");
    case Reason::NotPermitted: return QStringLiteral("not permitted");
    case Reason::Other: return QStringLiteral("could not be removed");
    case Reason::HoldsMount: return QStringLiteral("another file system is mounted there; it was left as it is");
    }
    return {};
}

int CheckedRemoval::openFolder(const QByteArray &path)
{
    Place place;
    openPlace(path, place);
    if (place.problem) {
        errno = place.problem->error ? place.problem->error : place.problem->reason == Reason::Gone ? ENOENT : ELOOP;
        return -1;
    }
    return ::openat(place.parent.get(), place.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
