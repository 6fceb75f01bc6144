#include "helper/FileRemoval.h"

#include "platform/PackageDatabase.h"

#include <QList>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FileRemoval {

namespace {

// Deep enough for any real tree; guards the stack against a crafted one.
constexpr int kMaxDepth = 4096;

// Folders whose entries a system cannot do without.
const char *const kSystemFolders[] = {"/etc",   "/usr",    "/bin",     "/sbin",  "/boot", "/lib",  "/lib32",
                                      "/lib64", "/libx32", "/libexec", "/var",   "/proc", "/sys",  "/dev",
                                      "/run",   "/opt",    "/srv",     "/media", "/mnt",  "/snap", "/home"};

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// The components of an absolute path; none for a relative one or one with "..".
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

std::atomic<bool> g_noOpenat2{false};

Fd openFolderOf(const QList<QByteArray> &parts)
{
    QByteArray joined = "/";
    joined += parts.join('/');
    if (!g_noOpenat2.load()) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, joined.constData(), &how, sizeof(how));
        if (fd >= 0)
            return Fd(int(fd));
        if (errno != ENOSYS)
            return Fd();
        g_noOpenat2.store(true);
    }
    // An older kernel: one component at a time, none of them a link.
    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (qsizetype i = 0; current.valid() && i < parts.size(); ++i) {
        const int flags = (i + 1 == parts.size() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        current = Fd(::openat(current.get(), parts.at(i).constData(), flags));
    }
    if (current.valid() && parts.isEmpty())
        current = Fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return current;
}

struct MountIdentity {
    dev_t device;
    quint64 mount; // 0: unknown, the device decides
    bool sameAs(const MountIdentity &other) const
    {
        return mount && other.mount ? mount == other.mount : device == other.device;
    }
};

MountIdentity mountOf(int fd, const struct stat &st)
{
    return {st.st_dev, mountIdOf(fd)};
}

// The blocks an unlink of this entry gives back: all of a folder's, a
// file's only when this is its last name.
qint64 freedBy(const struct stat &st)
{
    return S_ISDIR(st.st_mode) || st.st_nlink == 1 ? qint64(st.st_blocks) * 512 : 0;
}

bool removeTree(int parent, const char *name, const MountIdentity &top, const Protection &protection, int depth,
                qint64 &freed)
{
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent, name, 0) != 0)
            return false;
        freed += freedBy(st);
        return true;
    }
    if (depth > kMaxDepth || protection.forbidsFolder(st))
        return false;
    Fd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder.valid() || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != st.st_ino
        || opened.st_dev != st.st_dev)
        return false;
    // A mount below the item (a bind mount too) is left as it is.
    if (!mountOf(folder.get(), opened).sameAs(top))
        return false;
    DIR *dir = ::fdopendir(folder.get());
    if (!dir)
        return false;
    const int fd = folder.release();
    bool ok = true;
    errno = 0;
    while (dirent *entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        if (!removeTree(fd, entry->d_name, top, protection, depth + 1, freed))
            ok = false;
        errno = 0;
    }
    if (errno != 0)
        ok = false;
    ::closedir(dir);
    if (!ok || ::unlinkat(parent, name, AT_REMOVEDIR) != 0)
        return false;
    freed += freedBy(opened);
    return true;
}

std::mutex g_passwordDatabaseMutex;

QList<QByteArray> accountHomes()
{
    // The password database's iteration is not reentrant.
    std::lock_guard lock(g_passwordDatabaseMutex);
    QList<QByteArray> homes;
    ::setpwent();
    while (const passwd *entry = ::getpwent()) {
        if (entry->pw_dir && entry->pw_dir[0] == '/')
            homes.append(QByteArray(entry->pw_dir));
    }
    ::endpwent();
    return homes;
}

} // namespace

void Fd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Protection::Protection(const QString &root, const PackageDatabase *packages) : m_packages(packages)
{
    QList<QByteArray> bases{QByteArray()};
    QByteArray rootPath = root.toUtf8();
    while (rootPath.endsWith('/'))
        rootPath.chop(1);
    if (!rootPath.isEmpty())
        bases.append(rootPath);
    const QList<QByteArray> homes = accountHomes();
    for (const QByteArray &base : bases) {
        struct stat st {};
        // "/" itself and everything directly in it.
        if (::stat(base.isEmpty() ? "/" : base.constData(), &st) == 0) {
            m_items.insert(identity(st));
            m_folders.insert(identity(st));
        }
        for (const char *folder : kSystemFolders) {
            if (::stat((base + folder).constData(), &st) == 0)
                m_folders.insert(identity(st));
        }
        for (const QByteArray &home : homes + QList<QByteArray>{"/root"}) {
            if (::stat((base + home).constData(), &st) == 0)
                m_items.insert(identity(st));
        }
    }
}

bool Protection::forbids(const struct stat &item, const struct stat &folder) const
{
    return m_items.contains(identity(item)) || m_folders.contains(identity(folder))
        || (S_ISDIR(item.st_mode) && m_folders.contains(identity(item)));
}

bool Protection::forbidsAt(int folderFd, const QByteArray &name, const struct stat &item,
                           const struct stat &folder) const
{
    return forbids(item, folder) || (m_packages && m_packages->holdsPackagedFiles(folderFd, name, item));
}

bool Protection::forbidsFolder(const struct stat &folder) const
{
    return m_items.contains(identity(folder)) || m_folders.contains(identity(folder));
}

std::optional<Located> locate(const QByteArray &path)
{
    auto parts = componentsOf(path);
    if (!parts || parts->isEmpty())
        return std::nullopt;
    Located located;
    located.name = parts->takeLast();
    located.folder = openFolderOf(*parts);
    if (!located.folder.valid() || ::fstat(located.folder.get(), &located.folderStatus) != 0)
        return std::nullopt;
    return located;
}

void setResolveByComponent(bool byComponent)
{
    g_noOpenat2.store(byComponent);
}

Fd openFolder(const QByteArray &path)
{
    const auto parts = componentsOf(path);
    return parts ? openFolderOf(*parts) : Fd();
}

quint64 mountIdOf(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return 0;
    return sx.stx_mnt_id;
}

Outcome removeItem(const QByteArray &path, const Protection &protection, qint64 *freedBytes)
{
    auto located = locate(path);
    if (!located)
        return Outcome::NotDeletable;
    const int folder = located->folder.get();
    const char *name = located->name.constData();
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0
        || protection.forbidsAt(folder, located->name, st, located->folderStatus))
        return Outcome::NotDeletable;
    // A read-only file system, or a folder the helper may not change.
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return Outcome::NotDeletable;
    const MountIdentity top = mountOf(folder, located->folderStatus);
    if (S_ISDIR(st.st_mode)) {
        // A mount point is not the folder's to remove.
        Fd item(::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!item.valid() || ::fstat(item.get(), &opened) != 0 || !mountOf(item.get(), opened).sameAs(top))
            return Outcome::NotDeletable;
    }
    qint64 freed = 0;
    const bool removed = removeTree(folder, name, top, protection, 0, freed);
    if (freedBytes)
        *freedBytes = freed;
    return removed ? Outcome::Done : Outcome::Failed;
}

bool removeFileAt(int folder, const QByteArray &name, const struct stat &expected)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino)
        return false;
    return ::unlinkat(folder, name.constData(), 0) == 0;
}

bool moveBeside(const QByteArray &path, const QString &targetName, bool create, const Protection &protection,
                bool dropEmptied)
{
    auto parts = componentsOf(path);
    const QByteArray target = targetName.toUtf8();
    // The item, its folder and that folder's parent: at least two levels.
    if (!parts || parts->size() < 2 || !isPlainName(target))
        return false;
    const QByteArray name = parts->takeLast();
    const QByteArray folderName = parts->takeLast();
    Fd common = openFolderOf(*parts);
    struct stat commonStatus {};
    if (!common.valid() || ::fstat(common.get(), &commonStatus) != 0)
        return false;
    Fd from(::openat(common.get(), folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat fromStatus {};
    struct stat item {};
    if (!from.valid() || ::fstat(from.get(), &fromStatus) != 0
        || ::fstatat(from.get(), name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || protection.forbidsAt(from.get(), name, item, fromStatus) || protection.forbids(fromStatus, commonStatus))
        return false;
    bool made = false;
    if (create) {
        // Made as the owner of the item's folder (this thread's file-system
        // identity only), so no folder of root's ever appears in a user's tree,
        // not even for a moment.
        const uid_t uid = uid_t(::setfsuid(uid_t(-1)));
        const gid_t gid = gid_t(::setfsgid(gid_t(-1)));
        ::setfsgid(fromStatus.st_gid);
        ::setfsuid(fromStatus.st_uid);
        const bool owned =
            uid_t(::setfsuid(uid_t(-1))) == fromStatus.st_uid && gid_t(::setfsgid(gid_t(-1))) == fromStatus.st_gid;
        made = owned && ::mkdirat(common.get(), target.constData(), 0700) == 0;
        const int error = errno;
        ::setfsuid(uid);
        ::setfsgid(gid);
        if (!owned)
            return false;
        if (!made && (error == EACCES || error == EPERM)) {
            // That owner may not write here (so may not rename either): made
            // as root under a private name, given away, then put in place.
            const QByteArray hidden = "." + target + ".new-" + QByteArray::number(quint64(::getpid())) + "-"
                + QByteArray::number(quint64(::gettid()));
            if (::mkdirat(common.get(), hidden.constData(), 0700) != 0)
                return false;
            Fd fresh(::openat(common.get(), hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            made = fresh.valid() && ::fchown(fresh.get(), fromStatus.st_uid, fromStatus.st_gid) == 0
                && ::fchmod(fresh.get(), fromStatus.st_mode & 07777) == 0
                && ::renameat2(common.get(), hidden.constData(), common.get(), target.constData(), RENAME_NOREPLACE)
                    == 0;
            if (!made) {
                const bool exists = errno == EEXIST;
                ::unlinkat(common.get(), hidden.constData(), AT_REMOVEDIR);
                if (!exists)
                    return false;
            }
        } else if (!made && error != EEXIST) {
            return false;
        }
    }
    // A link planted in place of the target folder is not followed.
    Fd to(::openat(common.get(), target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat toStatus {};
    if (!to.valid() || ::fstat(to.get(), &toStatus) != 0 || protection.forbids(toStatus, commonStatus))
        return false;
    // With the item folder's rights too.
    if (made && toStatus.st_uid == fromStatus.st_uid && ::fchmod(to.get(), fromStatus.st_mode & 07777) != 0)
        return false;
    if (::renameat2(from.get(), name.constData(), to.get(), name.constData(), RENAME_NOREPLACE) != 0)
        return false;
    // Still the folder the item left (by identity); removing a folder fails
    // while anything is in it.
    struct stat now {};
    if (dropEmptied && ::fstatat(common.get(), folderName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(now.st_mode) && now.st_dev == fromStatus.st_dev && now.st_ino == fromStatus.st_ino)
        ::unlinkat(common.get(), folderName.constData(), AT_REMOVEDIR);
    return true;
}

} // namespace FileRemoval
