#include "helper/FileRemoval.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace FileRemoval {

namespace {

// Deep enough for any real tree; guards the stack against a crafted one.
constexpr int kMaxDepth = 4096;

struct Split {
    QByteArray parent;
    QByteArray name;
};

Split split(const QByteArray &path)
{
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return {".", p};
    return {slash == 0 ? QByteArray("/") : p.left(slash), p.mid(slash + 1)};
}

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

int openFolder(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool removeTree(int parent, const char *name, dev_t device, int depth)
{
    struct stat st{};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0;
    if (st.st_dev != device || depth > kMaxDepth)
        return false;
    Fd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened{};
    if (!folder.valid() || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != st.st_ino
        || opened.st_dev != st.st_dev)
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
        if (!removeTree(fd, entry->d_name, device, depth + 1))
            ok = false;
        errno = 0;
    }
    if (errno != 0)
        ok = false;
    ::closedir(dir);
    return ok && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

bool itemStatus(const QByteArray &path, struct stat *status)
{
    return ::lstat(path.constData(), status) == 0;
}

bool isDeletable(const QByteArray &path)
{
    struct stat st{};
    if (!itemStatus(path, &st))
        return false;
    const Split parts = split(path);
    if (!isPlainName(parts.name))
        return false;
    return ::faccessat(AT_FDCWD, parts.parent.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool removeItem(const QByteArray &path)
{
    const Split parts = split(path);
    if (!isPlainName(parts.name))
        return false;
    Fd parent(openFolder(parts.parent));
    if (!parent.valid())
        return false;
    struct stat st{};
    if (::fstatat(parent.get(), parts.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return removeTree(parent.get(), parts.name.constData(), st.st_dev, 0);
}

bool moveInto(const QByteArray &path, const QByteArray &targetFolder, bool create)
{
    const Split source = split(path);
    const Split target = split(targetFolder);
    if (!isPlainName(source.name) || !isPlainName(target.name))
        return false;
    Fd from(openFolder(source.parent));
    Fd targetParent(openFolder(target.parent));
    if (!from.valid() || !targetParent.valid())
        return false;
    if (create && ::mkdirat(targetParent.get(), target.name.constData(), 0755) != 0 && errno != EEXIST)
        return false;
    // A link planted in place of the target folder is not followed.
    Fd to(::openat(targetParent.get(), target.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid())
        return false;
    return ::renameat2(from.get(), source.name.constData(), to.get(), source.name.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace FileRemoval

namespace FileRemoval {

bool removeFile(const QByteArray &path, qint64 *size)
{
    const Split parts = split(path);
    if (!isPlainName(parts.name))
        return false;
    Fd parent(openFolder(parts.parent));
    struct stat st{};
    if (!parent.valid() || ::fstatat(parent.get(), parts.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    return ::unlinkat(parent.get(), parts.name.constData(), 0) == 0;
}

} // namespace FileRemoval
