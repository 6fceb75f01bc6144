/*
 * Keeps a file system item open, so that later questions are put to the item itself and not to
 * whatever its path leads to by then. Opening walks to the parent folder without links, looks at
 * the entry, then opens it in a way that suits its type and checks that both steps met the same
 * inode. Comparison starts from two open items and goes down through folders by descriptor,
 * opening each child the same way. The descriptor belongs to one object at a time and is -1 once
 * moved away.
 */
#include "fs/OpenedItem.h"

#include "fs/LinkFreePath.h"
#include "platform/FolderEntries.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using OwnedFd = LinkFreePath::Fd;

// "/a/b//" becomes "/a/b", while "/" stays as it is.
QByteArray withoutFinalSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool sameIdentity(const SeenStat &a, const SeenStat &b)
{
    return a.dev == b.dev && a.ino == b.ino;
}

// Reads up to `size` bytes at `offset`, as many as there are.
ssize_t readAt(int fd, char *buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so the loop goes on until the buffer is full or
        // the file ends. It leaves the descriptor's own position alone, so an item can be compared
        // more than once.
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// Differing sizes end it before any reading. A file of 70000 bytes takes two rounds, 65536 and
// then 4464, and the short one marks the end. At exactly 65536 bytes, or for an empty file, the
// last round reads 0 bytes and ends it too.
bool sameBytes(int a, int b)
{
    struct stat sa {
    }, sb{};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    constexpr size_t chunk = 1 << 16;
    QByteArray x(chunk, Qt::Uninitialized);
    QByteArray y(chunk, Qt::Uninitialized);
    for (off_t offset = 0;; offset += off_t(chunk)) {
        const ssize_t n = readAt(a, x.data(), chunk, offset);
        const ssize_t m = readAt(b, y.data(), chunk, offset);
        if (n < 0 || m < 0 || n != m || std::memcmp(x.constData(), y.constData(), size_t(n)) != 0)
            return false;
        if (size_t(n) < chunk)
            return true;
    }
}

std::optional<QByteArray> linkTarget(int fd)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    // The empty name makes readlinkat read the link that the descriptor itself is open on. No NUL
    // is written at the end, so the length comes from the return value.
    const ssize_t n = ::readlinkat(fd, "", buffer.data(), size_t(buffer.size()));
    if (n < 0)
        return std::nullopt;
    return buffer.left(n);
}

// The names a folder holds, sorted as bytes; none when it cannot be read.
std::optional<QList<QByteArray>> namesIn(int folder)
{
    // Opening "." anew gives the listing a read position of its own, apart from the item's
    // descriptor.
    const OwnedFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return std::nullopt;
    QList<QByteArray> names;
    const FolderEntries::Listing read = FolderEntries::forEach(listing.get(), [&](const FolderEntries::Entry &entry) {
        names.append(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
    });
    // A partial listing is refused, since two folders could look equal by the names that were
    // read.
    if (read != FolderEntries::Listing::Complete)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Opens the entry `name` of the folder open on `folder` as the header says,
// checking that what was opened is what was looked at.
class OpenedItemAccess
{
public:
    static std::optional<OpenedItem> openAt(int folder, const char *name)
    {
        // O_PATH looks at the entry without really opening it, as opening a FIFO could block and
        // opening a device could have effects. While this descriptor stays open, the inode number
        // cannot pass to another file, which makes the identity check below reliable.
        OwnedFd place(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (place.get() < 0)
            return std::nullopt;
        const std::optional<SeenStat> looked = SeenStat::at(place.get(), "");
        if (!looked)
            return std::nullopt;
        int flags = 0;
        // O_NONBLOCK and O_NOCTTY matter if the entry is swapped for a FIFO or a terminal before
        // the second open.
        if ((looked->type & S_IFMT) == S_IFREG)
            flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        else if (looked->isFolder())
            flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        else
            return OpenedItem(place.release(), *looked);
        OwnedFd opened(::openat(folder, name, flags));
        if (opened.get() < 0)
            return std::nullopt;
        const std::optional<SeenStat> now = SeenStat::at(opened.get(), "");
        // Swapped between the look and the open: not the item looked at.
        if (!now || !sameIdentity(*now, *looked) || now->type != looked->type)
            return std::nullopt;
        return OpenedItem(opened.release(), *now);
    }

    static int fd(const OpenedItem &item) { return item.m_fd; }
    static bool compare(const OpenedItem &a, const OpenedItem &b, const QByteArray &below,
                        QList<OpenedItem::Compared> &compared);
};

OpenedItem::~OpenedItem()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenedItem::OpenedItem(OpenedItem &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_stat(std::move(other.m_stat))
{}

// The descriptor held so far is closed before the other is taken over. Without the self check,
// moving an item onto itself would close its own descriptor.
OpenedItem &OpenedItem::operator=(OpenedItem &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_stat = std::move(other.m_stat);
    }
    return *this;
}

std::optional<OpenedItem> OpenedItem::open(const QByteArray &path)
{
    QByteArray name;
    OwnedFd parent(LinkFreePath::openParent(withoutFinalSlash(path), name));
    if (parent.get() < 0)
        return std::nullopt;
    std::optional<OpenedItem> item = OpenedItemAccess::openAt(parent.get(), name.constData());
    // openAt is handed only the last name, so the whole path is filled in here.
    if (item)
        item->m_stat.path = withoutFinalSlash(path);
    return item;
}

// Walks the path afresh and compares only device and inode, so an item whose content changed in
// place still counts. The open descriptor keeps the inode number from being reused after a
// deletion.
bool OpenedItem::stillAt(const QByteArray &path) const
{
    if (m_fd < 0)
        return false;
    QByteArray name;
    OwnedFd parent(LinkFreePath::openParent(withoutFinalSlash(path), name));
    if (parent.get() < 0)
        return false;
    const std::optional<SeenStat> now = SeenStat::at(parent.get(), name.constData());
    return now && sameIdentity(*now, m_stat);
}

bool OpenedItem::sameContent(const OpenedItem &a, const OpenedItem &b)
{
    QList<Compared> compared;
    return sameContent(a, b, compared);
}

// Pairs are added to the caller's list, which is not cleared first. After a false result it holds
// the pairs reached up to the difference.
bool OpenedItem::sameContent(const OpenedItem &a, const OpenedItem &b, QList<Compared> &compared)
{
    return OpenedItemAccess::compare(a, b, QByteArray(), compared);
}

std::optional<SeenStat> OpenedItem::statBelow(const QByteArray &below) const
{
    if (m_fd < 0)
        return std::nullopt;
    if (below.isEmpty())
        return SeenStat::at(m_fd, "");
    const QList<QByteArray> parts = below.split('/');
    // A duplicate is walked, so that reset closes the copy and not the item's own descriptor. For
    // "a/b/c" the loop opens "a" and "b", and "c" is looked up in the last one; a single name
    // skips the loop.
    OwnedFd folder(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; folder.get() >= 0 && i + 1 < parts.size(); ++i) {
        // Refusing empty, "." and ".." parts keeps the walk below the item; "/a" fails too, as its
        // first part is empty.
        if (parts.at(i).isEmpty() || parts.at(i) == "." || parts.at(i) == "..")
            return std::nullopt;
        folder.reset(::openat(folder.get(), parts.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (folder.get() < 0 || parts.constLast().isEmpty() || parts.constLast() == "." || parts.constLast() == "..")
        return std::nullopt;
    return SeenStat::at(folder.get(), parts.constLast().constData());
}

bool OpenedItemAccess::compare(const OpenedItem &a, const OpenedItem &b, const QByteArray &below,
                               QList<OpenedItem::Compared> &compared)
{
    if (a.m_fd < 0 || b.m_fd < 0 || (a.m_stat.type & S_IFMT) != (b.m_stat.type & S_IFMT))
        return false;
    // Recorded before the content is compared, so a folder comes before its children and a pair
    // that differs in content is listed as well.
    compared.append({below, a.m_stat, b.m_stat});
    switch (a.m_stat.type & S_IFMT) {
    case S_IFREG: return sameBytes(a.m_fd, b.m_fd);
    case S_IFLNK: {
        const auto x = linkTarget(a.m_fd);
        // Without the first test, two links that both cannot be read would compare as equal.
        return x && x == linkTarget(b.m_fd);
    }
    case S_IFDIR: break;
    default: return false;
    }
    const auto names = namesIn(a.m_fd);
    // Sorted lists make the folders' own order irrelevant, and one extra or missing name ends the
    // comparison before any child is opened.
    if (!names || names != namesIn(b.m_fd))
        return false;
    for (const QByteArray &name : *names) {
        const auto x = openAt(a.m_fd, name.constData());
        const auto y = x ? openAt(b.m_fd, name.constData()) : std::nullopt;
        // The path below grows from "" to "a" and then "a/b". Both folders stay open during the
        // descent, so each level holds two more descriptors.
        if (!x || !y || !compare(*x, *y, below.isEmpty() ? name : below + '/' + name, compared))
            return false;
    }
    return true;
}
