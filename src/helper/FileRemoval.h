#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

#include <sys/stat.h>

class PackageDatabase;

// Removal and moves of items as root. A key is resolved from "/" without
// following any symbolic link on the way, and everything after that works on
// the descriptor of the item's folder, so a folder swapped for a link while a
// request runs leads nowhere. Nothing is done across a mount (told by mount
// id, which also tells a bind mount on the same device), and the folders a
// system cannot lose are refused.
namespace FileRemoval {

// An owned descriptor.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset();

private:
    int m_fd;
};

// The items no operation may remove or move, and the folders in which it may
// not remove, move or create anything: "/" and every entry directly under it,
// the entries of the system folders (/etc, /usr, /var, /lib*, ...), every
// account's home folder and /root. Items are told by identity (device and
// inode), so another name of them (a bind mount) is refused too. With a
// helper root, the same rules also hold relative to that root. With a package
// database, what it looks after (by identity, asked again for each item) is
// off limits too.
class Protection
{
public:
    explicit Protection(const QString &root = {}, const PackageDatabase *packages = nullptr);
    // Whether the item (of status `item`, in the folder of status `folder`) is off limits.
    bool forbids(const struct stat &item, const struct stat &folder) const;
    // The same, and not the package manager's either: the item is `name` in
    // the open folder `folderFd`.
    bool forbidsAt(int folderFd, const QByteArray &name, const struct stat &item, const struct stat &folder) const;
    // Whether a folder met inside a tree is off limits itself.
    bool forbidsFolder(const struct stat &folder) const;

private:
    using Identity = std::pair<quint64, quint64>;
    static Identity identity(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }
    QSet<Identity> m_items;
    QSet<Identity> m_folders;
    const PackageDatabase *m_packages = nullptr;
};

// An item's folder, opened from "/" without following links, and its name there.
struct Located {
    Fd folder;
    QByteArray name;
    struct stat folderStatus {};
};
// None when the path is not absolute, names "/" itself, holds a ".." or
// leads through a link or to a missing folder.
std::optional<Located> locate(const QByteArray &path);
// The folder at `path` itself, opened the same way (O_RDONLY | O_DIRECTORY).
Fd openFolder(const QByteArray &path);
// Resolves one component at a time, as on a kernel without openat2 (tests).
void setResolveByComponent(bool byComponent);

// The mount a descriptor is on; 0 when the kernel cannot tell.
quint64 mountIdOf(int fd);

enum class Outcome {
    Done,
    NotDeletable, // missing, off limits, reached through a link, or a mount point
    Failed,       // began, but not all of it could be removed
};

// Removes the item; a folder with everything in it. Does not descend into
// another mount (whatever is mounted below stays, and the removal fails).
// `freedBytes` gets the bytes that left the disk, also of a removal that
// failed part way: the allocated blocks (st_blocks x 512) of every folder
// removed and of every file whose last name went.
Outcome removeItem(const QByteArray &path, const Protection &protection, qint64 *freedBytes = nullptr);

// Removes `name` in `folder` when it is still the regular file `expected`.
bool removeFileAt(int folder, const QByteArray &name, const struct stat &expected);

// Moves `path` into the folder `targetName` beside the item's own folder,
// under the same name; never replaces an item already there. With `create`,
// a missing target folder is made first. Both folders are opened from one
// descriptor of their common parent, without following links. With
// `dropEmptied`, the item's folder goes too once the move left it empty.
bool moveBeside(const QByteArray &path, const QString &targetName, bool create, const Protection &protection,
                bool dropEmptied = false);

} // namespace FileRemoval
