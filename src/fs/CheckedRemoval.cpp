#include "fs/CheckedRemoval.h"

#include "fs/LinkFreePath.h"
#include "platform/FolderEntries.h"
#include "platform/MountBoundary.h"

#include <QHash>
#include <QList>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Result = CheckedRemoval::Result;
using Outcome = CheckedRemoval::Outcome;
using Reason = CheckedRemoval::Reason;
using Expect = CheckedRemoval::Expect;
using Conditions = CheckedRemoval::Conditions;
using LinkFreePath::Fd;

// Deep enough for any real tree; guards the stack against a crafted one.
constexpr int kMaxDepth = 4096;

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
Result heldMount()
{
    return {Outcome::Failed, Reason::HoldsMount, EXDEV};
}
Result inAView(QByteArray view)
{
    Result result{Outcome::Failed, Reason::InAView, EXDEV};
    result.view = std::move(view);
    return result;
}

// The folder holding the last component of `path`, as a path.
QByteArray folderOf(const QByteArray &path)
{
    QList<QByteArray> parts = LinkFreePath::componentsOf(path).value_or(QList<QByteArray>());
    if (!parts.isEmpty())
        parts.removeLast();
    return '/' + parts.join('/');
}

// A view on the way to the open folder `folder` (at `path`) leaves what lies
// in it, unless the item was found below a root the user named.
std::optional<Result> viewOnTheWay(int folder, const QByteArray &path, const std::optional<SeenStat> &seen)
{
    if (seen && seen->namedRoot)
        return std::nullopt;
    if (auto view = LinkFreePath::viewOnTheWay(folder, path))
        return inAView(std::move(*view));
    return std::nullopt;
}

// An item as the mount table places it: its identity, and whether it is
// the root of a mount (a bind mount too; none where the kernel does not tell).
struct Mounted {
    dev_t dev = 0;
    ino_t ino = 0;
    std::optional<bool> mountRoot;

    // Whether a mount begins here, below the folder of device `folderDevice`:
    // a btrfs subvolume that is not mounted is its folder's, whatever its
    // device.
    bool beginsMountBelow(dev_t folderDevice) const { return MountBoundary::beginsMount(mountRoot, dev, folderDevice); }
};

std::optional<Mounted> mountedAt(int dirfd, const char *name)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name[0] ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_TYPE | STATX_INO, &sx) != 0)
        return std::nullopt;
    return Mounted{makedev(sx.stx_dev_major, sx.stx_dev_minor), ino_t(sx.stx_ino), MountBoundary::mountRootOf(sx)};
}

// What the road refuses of the listed item itself in its place: a file
// mounted over the name is another file system's, and the caller's own
// conditions.
std::optional<Result> itemRefusal(int parent, const QByteArray &name, const struct stat &item,
                                  const struct stat &parentStatus, const CheckedRemoval::Conditions &conditions)
{
    const std::optional<Mounted> mounted = mountedAt(parent, name.constData());
    if (!mounted)
        return errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
    if (mounted->dev != item.st_dev || mounted->ino != item.st_ino)
        return skipped(Reason::Changed);
    if (mounted->beginsMountBelow(parentStatus.st_dev))
        return heldMount();
    if (conditions.refusesItem && conditions.refusesItem(parent, name, item, parentStatus))
        return failed(EPERM);
    return std::nullopt;
}

// --- Own deeds ---------------------------------------------------------
// An unlink of one name of a file with several changes the others: one link
// fewer and a new status-change time. What the remover did itself is
// remembered, so another listed name of the same file is not taken for
// changed by someone else. A state is only ever explained when it is exactly
// the one the remover's own unlink left.

using Identity = std::pair<quint64, quint64>; // SeenStat's device, inode
using Time = std::pair<qint64, qint64>;

struct Deeds {
    QList<Time> times; // status-change times of the file since the first deed
    quint64 links = 0; // link count after the last deed
};

std::mutex g_deedsMutex;
QHash<Identity, Deeds> g_deeds;
// Only files with names left are remembered; this bounds a long run anyway.
constexpr qsizetype kMaxDeeds = 1 << 16;

Identity identityOf(const struct stat &st)
{
    return {(quint64(major(st.st_dev)) << 32) | minor(st.st_dev), quint64(st.st_ino)};
}

Time changedAt(const struct stat &st)
{
    return {qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)};
}

void remember(const struct stat &before, const struct stat &after)
{
    const std::lock_guard lock(g_deedsMutex);
    const Identity id = identityOf(before);
    if (after.st_nlink == 0) {
        g_deeds.remove(id);
        return;
    }
    if (g_deeds.size() >= kMaxDeeds)
        g_deeds.clear();
    Deeds &deeds = g_deeds[id];
    // A chain goes on only from the state the last deed left.
    if (deeds.times.isEmpty() || deeds.times.constLast() != changedAt(before) || deeds.links != before.st_nlink)
        deeds.times = {changedAt(before)};
    deeds.times.append(changedAt(after));
    deeds.links = after.st_nlink;
}

// Whether `now` differs from `seen` only by what the remover's own unlinks
// of other names did.
bool ownDeedExplains(const SeenStat &seen, const SeenStat &now, const struct stat &nowStatus)
{
    if (seen.isFolder())
        return false;
    SeenStat expected = seen;
    expected.ctimeSec = now.ctimeSec;
    expected.ctimeNsec = now.ctimeNsec;
    if (!expected.sameItemAs(now))
        return false;
    const std::lock_guard lock(g_deedsMutex);
    const auto it = g_deeds.constFind({now.dev, now.ino});
    return it != g_deeds.cend() && it->links == nowStatus.st_nlink && it->times.constLast() == changedAt(nowStatus)
        && it->times.contains(Time{seen.ctimeSec, seen.ctimeNsec});
}

// The bytes an unlink of this entry gives back to its file system: the
// blocks it holds (a sparse file's, not its length) when this is its last
// name. A folder's own blocks go with it.
qint64 freedBy(const struct stat &st)
{
    const bool lastName = S_ISDIR(st.st_mode) || st.st_nlink == 1;
    return lastName ? qint64(st.st_blocks) * 512 : 0;
}

// Unlinks the entry (not a folder) of status `st`; 0 or the errno. A file
// with other names is held meanwhile, to learn what the unlink left them.
int unlinkEntry(int dirfd, const char *name, const struct stat &st, qint64 &freed)
{
    Fd held;
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
        held.reset(::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (held.valid()
            && (::fstat(held.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev))
            held.reset();
    }
    if (::unlinkat(dirfd, name, 0) != 0)
        return errno;
    freed += freedBy(st);
    struct stat after {};
    if (held.valid() && ::fstat(held.get(), &after) == 0)
        remember(st, after);
    return 0;
}

// The parent of an item, opened without following a link anywhere on the
// way, and the item's own name in it.
struct Place {
    Fd parent;
    QByteArray name;
    std::optional<Result> problem;
};

void openPlace(const QByteArray &path, Place &place)
{
    place.parent.reset(LinkFreePath::openParent(path, place.name));
    if (place.parent.valid())
        return;
    const int error = errno;
    if (error == ENOENT)
        place.problem = skipped(Reason::Gone);
    else if (error == ENOTDIR || error == ELOOP)
        place.problem = skipped(Reason::ThroughLink); // a link (or a file) where a folder was
    else
        place.problem = failed(error);
}

// The entry checked against the record; none when it may go.
std::optional<Result> compare(const SeenStat &now, const std::optional<SeenStat> &seen, Expect expect, int parent,
                              const char *name)
{
    if (seen) {
        if (seen->sameItemAs(now))
            return std::nullopt;
        struct stat st {};
        if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && ownDeedExplains(*seen, now, st))
            return std::nullopt;
        return skipped(Reason::Changed);
    }
    const bool folder = now.isFolder();
    if ((expect == Expect::Folder && !folder) || (expect == Expect::NotFolder && folder))
        return skipped(Reason::Changed);
    return std::nullopt;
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
    const Fd listing(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return false;
    const FolderEntries::Listing read = FolderEntries::forEach(listing.get(), [&](const FolderEntries::Entry &entry) {
        const char *name = entry.name.data();
        const std::optional<SeenStat> now = SeenStat::at(listing.get(), name);
        const QByteArray path = below(where, name);
        if (!now || !vouch(path, *now))
            return false;
        if (!now->isFolder())
            return true;
        const Fd child(::openat(listing.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return child.valid() && vouchedThroughout(child.get(), path, vouch);
    });
    // A listing cut short by an error did not show every entry.
    return read == FolderEntries::Listing::Complete;
}

// Empties the folder open on `folder` (taken over and closed), working on
// descriptors and names as bytes. Goes on past what cannot be removed; the
// first error when anything stays, 0 otherwise.
int removeBelow(int folder, qint64 &freed, const Conditions &conditions, int depth, const QByteArray &where = {})
{
    const Fd owned(folder);
    const int fd = owned.get();
    int firstError = 0;
    bool heldMount = false;
    bool refused = false;
    const auto note = [&](int error) {
        if (!firstError)
            firstError = error;
    };
    struct stat self {};
    if (::fstat(fd, &self) != 0)
        return errno;
    const FolderEntries::Listing read = FolderEntries::forEach(fd, [&](const FolderEntries::Entry &entry) {
        const char *name = entry.name.data();
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                note(errno);
            return;
        }
        // Another file system mounted here stays, with all it holds.
        const std::optional<Mounted> mounted = mountedAt(fd, name);
        if (!mounted) {
            if (errno != ENOENT)
                note(errno);
            return;
        }
        if (mounted->beginsMountBelow(self.st_dev)) {
            heldMount = true;
            return;
        }
        const QByteArray path = conditions.vouch ? below(where, name) : QByteArray();
        if (conditions.vouch) {
            const std::optional<SeenStat> now = SeenStat::at(fd, name);
            if (!now || !conditions.vouch(path, *now)) {
                refused = true;
                return;
            }
        }
        if (!S_ISDIR(st.st_mode)) {
            if (const int error = unlinkEntry(fd, name, st, freed); error && error != ENOENT)
                note(error);
            return;
        }
        if (depth >= kMaxDepth || (conditions.refusesFolder && conditions.refusesFolder(st))) {
            note(EPERM);
            return;
        }
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            note(errno);
            return;
        }
        // Mounted over between the look and the open: left as well; another
        // folder put in its place is not the one looked at.
        const std::optional<Mounted> opened = mountedAt(child, "");
        if (!opened || opened->beginsMountBelow(self.st_dev)) {
            ::close(child);
            heldMount = true;
            return;
        }
        if (opened->dev != st.st_dev || opened->ino != st.st_ino) {
            ::close(child);
            refused = true;
            return;
        }
        if (const int error = removeBelow(child, freed, conditions, depth + 1, path)) {
            if (error == kHeldMount)
                heldMount = true;
            else if (error == kRefused)
                refused = true;
            else
                note(error);
            return;
        }
        if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
            freed += freedBy(st);
        else if (errno != ENOENT)
            note(errno);
    });
    if (read == FolderEntries::Listing::Incomplete)
        note(errno);
    // The user hears of the mount first: it explains the rest that stayed.
    return heldMount ? kHeldMount : refused ? kRefused : firstError;
}

Result run(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect, bool deed,
           const Conditions &conditions = {})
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
    // The entries of a folder shown here from elsewhere are not this place's.
    if (const auto view = viewOnTheWay(place.parent.get(), folderOf(seen ? seen->path : path), seen))
        return *view;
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
    if (const auto differs = compare(*now, seen, expect, place.parent.get(), name))
        return *differs;
    struct stat st {};
    struct stat placeStatus {};
    if (::fstatat(place.parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstat(place.parent.get(), &placeStatus) != 0)
        return errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
    if (st.st_ino != now->ino)
        return skipped(Reason::Changed);
    if (const auto refused =
            itemRefusal(place.parent.get(), place.name, st, placeStatus, deed ? conditions : Conditions{}))
        return *refused;
    if (!deed)
        return done();
    if (!now->isFolder()) {
        if (conditions.vouch && !conditions.vouch(QByteArray(), *now))
            return skipped(Reason::Changed);
        Result result = done();
        result.begun = true;
        if (const int error = unlinkEntry(place.parent.get(), name, st, result.freed)) {
            Result gone = error == ENOENT ? skipped(Reason::Gone) : failed(error);
            gone.begun = true;
            return gone;
        }
        return result;
    }
    if (conditions.refusesFolder && conditions.refusesFolder(st))
        return failed(EPERM);
    Fd folder(::openat(place.parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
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
    if (!itself)
        return failed(errno);
    if (itself->beginsMountBelow(placeStatus.st_dev))
        return heldMount();
    if (conditions.vouch
        && (!conditions.vouch(QByteArray(), *opened)
            || !vouchedThroughout(folder.get(), QByteArray(), conditions.vouch)))
        return skipped(Reason::Changed);
    struct stat own {};
    const bool measured = ::fstat(folder.get(), &own) == 0;
    qint64 freed = 0;
    const int error = removeBelow(folder.release(), freed, conditions, 1);
    Result result = error == kHeldMount ? heldMount()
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
    result.begun = true;
    return result;
}

// The entry `name` of `folder` is still the item of status `expected`.
std::optional<Result> stillThere(int folder, const QByteArray &name, const struct stat &expected, struct stat &st)
{
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
    if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino
        || (st.st_mode & S_IFMT) != (expected.st_mode & S_IFMT))
        return skipped(Reason::Changed);
    if (S_ISDIR(st.st_mode)) {
        const std::optional<Mounted> mounted = mountedAt(folder, name.constData());
        struct stat folderStatus {};
        if (!mounted || ::fstat(folder, &folderStatus) != 0 || mounted->beginsMountBelow(folderStatus.st_dev))
            return heldMount();
    }
    return std::nullopt;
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
                                              Expect expect, const Conditions &conditions)
{
    return run(path, seen, expect, true, conditions);
}

CheckedRemoval::Result CheckedRemoval::check(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect)
{
    return run(path, seen, expect, false);
}

std::optional<CheckedRemoval::Result> CheckedRemoval::refusalAt(int parent, const QByteArray &path,
                                                                const std::optional<SeenStat> &seen,
                                                                const QByteArray &name, const struct stat &item,
                                                                const struct stat &parentStatus,
                                                                const Conditions &conditions)
{
    if (const auto view = viewOnTheWay(parent, folderOf(path), seen))
        return view;
    return itemRefusal(parent, name, item, parentStatus, conditions);
}

CheckedRemoval::Result CheckedRemoval::moveAt(int from, const QByteArray &name, const struct stat &expected, int to)
{
    if (LinkFreePath::mountKind(from, "") == LinkFreePath::MountKind::View)
        return inAView({});
    struct stat st {};
    if (const auto problem = stillThere(from, name, expected, st))
        return *problem;
    if (::renameat2(from, name.constData(), to, name.constData(), RENAME_NOREPLACE) != 0) {
        Result result = failed(errno);
        result.begun = true;
        return result;
    }
    return done();
}

CheckedRemoval::Result CheckedRemoval::removeEmptyFolderAt(int parent, const QByteArray &name,
                                                           const struct stat &expected)
{
    struct stat st {};
    if (const auto problem = stillThere(parent, name, expected, st))
        return *problem;
    if (!S_ISDIR(st.st_mode))
        return skipped(Reason::Changed);
    // Fails while anything is in it.
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0)
        return failed(errno);
    Result result = done();
    result.freed = freedBy(st);
    return result;
}

CheckedRemoval::Result CheckedRemoval::removeEmptyFolder(const QByteArray &path)
{
    Place place;
    openPlace(path, place);
    if (place.problem)
        return *place.problem;
    if (const auto view = viewOnTheWay(place.parent.get(), folderOf(path), std::nullopt))
        return *view;
    struct stat st {};
    if (::fstatat(place.parent.get(), place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? skipped(Reason::Gone) : failed(errno);
    return removeEmptyFolderAt(place.parent.get(), place.name, st);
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
    case Reason::InAView: return QStringLiteral("its folder shows another folder mounted there; it was left as it is");
    }
    return {};
}
