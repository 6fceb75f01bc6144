/*
 * Takes a snapshot of one file-system item and compares two snapshots to tell whether they show
 * the same item. SeenStat::of turns a path into one whose parent folders hold no links, then at()
 * reads the item with statx without following a final link. sameItemAs weighs the fields by kind,
 * since a folder's times change with its content.
 */
#include "core/SeenStat.h"

#include "core/Service.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Without this, "/a/link/" would have an empty last name. A lone "/" is kept.
QByteArray trimmed(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The parent's real path joined with the last name; the name itself is kept
// as it is (a link at the end is the item, never what it points to).
std::optional<QByteArray> resolvedParent(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray name = path.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    // With "/a/link" pointing to "/b", "/a/link/x" becomes "/b/x". An item directly below "/" has
    // "/" as its parent, and the join below then adds no second slash.
    const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
    char buffer[PATH_MAX];
    if (!::realpath(parent.constData(), buffer))
        return std::nullopt;
    QByteArray real(buffer);
    return real == "/" ? real + name : real + '/' + name;
}

} // namespace

bool SeenStat::isFolder() const
{
    return (type & S_IFMT) == S_IFDIR;
}

bool SeenStat::isLink() const
{
    return (type & S_IFMT) == S_IFLNK;
}

std::optional<SeenStat> SeenStat::of(const QByteArray &path)
{
    const QByteArray bytes = trimmed(path);
    if (!bytes.startsWith('/'))
        return std::nullopt;
    if (bytes == "/")
        return std::nullopt; // never a record's item
    const std::optional<QByteArray> real = resolvedParent(bytes);
    if (!real)
        return std::nullopt;
    std::optional<SeenStat> seen = at(AT_FDCWD, real->constData());
    // Stored only on success, and in resolved form, not as the caller wrote it.
    if (seen)
        seen->path = *real;
    return seen;
}

std::optional<SeenStat> SeenStat::of(const QString &path)
{
    return of(Service::encodeFileName(path));
}

std::optional<SeenStat> SeenStat::at(int dirfd, const char *name)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    SeenStat seen;
    seen.type = sx.stx_mode & S_IFMT;
    seen.size = qint64(sx.stx_size);
    seen.mtimeSec = sx.stx_mtime.tv_sec;
    seen.mtimeNsec = sx.stx_mtime.tv_nsec;
    seen.ctimeSec = sx.stx_ctime.tv_sec;
    seen.ctimeNsec = sx.stx_ctime.tv_nsec;
    // Device 8:1 becomes 0x800000001, so major and minor cannot overlap.
    seen.dev = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    seen.ino = sx.stx_ino;
    // The mask tells whether the file system supplied a birth time; otherwise the field stays
    // empty instead of holding a false zero.
    if (sx.stx_mask & STATX_BTIME)
        seen.birth = std::pair<qint64, qint64>(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return seen;
}

bool SeenStat::sameItemAs(const SeenStat &now) const
{
    if (type != now.type || dev != now.dev || ino != now.ino)
        return false;
    // A birth time missing on either side proves nothing, so only two known and different ones
    // decide.
    if (birth && now.birth && birth != now.birth)
        return false;
    if (isFolder())
        return true;
    return size == now.size && mtimeSec == now.mtimeSec && mtimeNsec == now.mtimeNsec && ctimeSec == now.ctimeSec
        && ctimeNsec == now.ctimeNsec;
}
