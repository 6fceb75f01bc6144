#include "fs/LinkFreePath.h"

#include "core/FolderInfo.h"
#include "core/Service.h"
#include "platform/MountBoundary.h"
#include "platform/MountView.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace LinkFreePath {

namespace {

std::atomic<bool> g_noOpenat2{false};

int openByComponent(int anchor, const QList<QByteArray> &parts, int lastFlags)
{
    if (parts.isEmpty())
        return ::openat(anchor, ".", lastFlags);
    Fd current;
    int from = anchor;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const int flags = last ? lastFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const int next = ::openat(from, parts.at(i).constData(), flags);
        if (next < 0)
            return -1;
        if (last)
            return next;
        current.reset(next);
        from = current.get();
    }
    return -1;
}

// "/" opened once for the whole process: every path is resolved from it,
// and a descriptor per path would double the system calls of a large batch.
int rootFolder()
{
    static const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return root;
}

} // namespace

std::optional<QList<QByteArray>> componentsOf(const QByteArray &path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        parts.append(part);
    }
    return parts;
}

namespace {

// `joined`: components joined by single slashes, none empty, "." or "..";
// empty for the anchor itself. `parts`, when given, are the same split.
int openJoined(int anchor, const QByteArray &joined, const QList<QByteArray> *parts, int lastFlags)
{
    lastFlags |= O_NOFOLLOW | O_CLOEXEC;
    if (!joined.isEmpty() && !g_noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = quint64(lastFlags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, anchor, joined.constData(), &how, sizeof(how));
        if (fd >= 0 || errno != ENOSYS)
            return int(fd);
        g_noOpenat2.store(true);
    }
    if (parts)
        return openByComponent(anchor, *parts, lastFlags);
    return openByComponent(anchor, joined.isEmpty() ? QList<QByteArray>() : joined.split('/'), lastFlags);
}

// Whether the absolute `path` is already as componentsOf would join it: no
// empty, "." or ".." component and no slash at its end. A large batch's
// paths are, and need not be split and joined again for each item.
bool isPlain(const QByteArray &path)
{
    return path.size() > 1 && path.startsWith('/') && !path.endsWith('/') && !path.contains('\0')
        && !path.contains("//") && !path.contains("/./") && !path.endsWith("/.") && !path.contains("/../")
        && !path.endsWith("/..");
}

} // namespace

int openBelow(int anchor, const QList<QByteArray> &parts, int lastFlags)
{
    return openJoined(anchor, parts.join('/'), &parts, lastFlags);
}

int openFolder(const QByteArray &path, int flags)
{
    const auto parts = componentsOf(path);
    if (!parts) {
        errno = EINVAL;
        return -1;
    }
    return openBelow(rootFolder(), *parts, flags | O_DIRECTORY);
}

int openParent(const QByteArray &path, QByteArray &name)
{
    if (isPlain(path)) {
        const qsizetype slash = path.lastIndexOf('/');
        name = path.mid(slash + 1);
        return openJoined(rootFolder(), slash > 0 ? path.mid(1, slash - 1) : QByteArray(), nullptr,
                          O_PATH | O_DIRECTORY);
    }
    auto parts = componentsOf(path);
    if (!parts || parts->isEmpty()) {
        errno = EINVAL;
        return -1;
    }
    name = parts->takeLast();
    return openBelow(rootFolder(), *parts, O_PATH | O_DIRECTORY);
}

bool isAbsent(const QByteArray &path)
{
    QByteArray name;
    const Fd parent(openParent(path, name));
    if (!parent.valid())
        return errno == ENOENT;
    struct stat st {};
    return ::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool liesBelowWithoutLinks(const QByteArray &root, const QByteArray &path)
{
    const auto above = componentsOf(root);
    const auto parts = componentsOf(path);
    if (!above || !parts || parts->size() <= above->size() || parts->mid(0, above->size()) != *above)
        return false;
    const Fd anchor(::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!anchor.valid())
        return false;
    const Fd item(openBelow(anchor.get(), parts->mid(above->size()), O_PATH));
    struct stat st {};
    return item.valid() && ::fstat(item.get(), &st) == 0 && !S_ISLNK(st.st_mode);
}

MountKind mountKind(int dirfd, const char *name)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name[0] ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_TYPE | STATX_MNT_ID, &sx) != 0 || !S_ISDIR(sx.stx_mode))
        return MountKind::NotAMount;
    // Only the root of a mount can be one; most folders end here.
    if (!MountBoundary::mountRootOf(sx).value_or(false))
        return MountKind::NotAMount;
    if (!(sx.stx_mask & STATX_MNT_ID))
        return MountKind::View;
    return MountView::kindOfMount(sx.stx_mnt_id).value_or(MountView::Kind::View) == MountView::Kind::Volume
        ? MountKind::Volume
        : MountKind::View;
}

std::optional<QByteArray> viewOnTheWay(int folder, const QByteArray &path)
{
    const auto mountIdOf = [](int dirfd, const char *name, int flags) -> std::optional<quint64> {
        struct statx sx {};
        if (::statx(dirfd, name, flags, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
            return std::nullopt;
        return quint64(sx.stx_mnt_id);
    };
    const auto own = mountIdOf(folder, "", AT_EMPTY_PATH);
    if (!own)
        return path;
    std::optional<quint64> anchor;
    if (const auto parts = componentsOf(path)) {
        // The way to the home is the machine's own, links included.
        const QByteArray home = Service::encodeFileName(FolderInfo::getUserHomeDirectory());
        // Resolved once per thread and home: a clean asks this of every item.
        thread_local QByteArray lastHome;
        thread_local QByteArray lastReal;
        if (home != lastHome) {
            char *real = ::realpath(home.constData(), nullptr);
            lastReal = real ? QByteArray(real) : QByteArray();
            std::free(real);
            lastHome = home;
        }
        QList<QByteArray> homes{home};
        if (!lastReal.isEmpty() && lastReal != home)
            homes.append(lastReal);
        for (const QByteArray &candidate : std::as_const(homes)) {
            const auto above = componentsOf(candidate);
            if (!candidate.isEmpty() && above && parts->size() >= above->size()
                && parts->mid(0, above->size()) == *above) {
                anchor = mountIdOf(AT_FDCWD, candidate.constData(), 0);
                break;
            }
        }
    }
    if (!anchor)
        anchor = mountIdOf(rootFolder(), "", AT_EMPTY_PATH);
    if (!anchor)
        return path;
    // Most folders lie on the anchor's own mount: no mount on the way at all.
    if (*own == *anchor)
        return std::nullopt;
    const auto table = MountView::readTable();
    if (!table)
        return path;
    const std::optional<qsizetype> view = MountView::viewOnTheWay(*table, *own, *anchor);
    if (!view)
        return std::nullopt;
    return *view >= 0 ? table->at(*view).mountPoint : path;
}

void setResolveByComponent(bool byComponent)
{
    g_noOpenat2.store(byComponent);
}

} // namespace LinkFreePath
