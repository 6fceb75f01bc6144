#include "platform/PackageLists.h"

#include "platform/FolderEntries.h"
#include "platform/MountBoundary.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/vfs.h>

namespace packages {

namespace {

// Whether a folder's listing gives each entry's own inode number, as a
// status would (an overlay's need not).
bool listingTellsInodes(int folder)
{
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0)
        return false;
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

} // namespace

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The folder `machine` (an absolute machine path) of the tree at `root`,
// reached through its links as the system would, but never leaving the tree.
Fd openInTree(int root, const QByteArray &machine, int flags)
{
    QByteArray relative = machine;
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    if (relative.isEmpty())
        relative = ".";
    open_how how{};
    how.flags = quint64(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof(how));
    if (fd >= 0 || errno != ENOSYS)
        return Fd(int(fd));
    // An older kernel: links are followed as the system follows them.
    return Fd(::openat(root, relative.constData(), flags | O_DIRECTORY | O_CLOEXEC));
}

Fd openRoot(const QString &root)
{
    return Fd(::open(root.isEmpty() ? "/" : QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The folder holding the machine path `key` of the tree at `root` (empty for
// the machine's own), reached as the system inside the tree reaches it.
Fd openFolderOf(const QString &root, const QByteArray &key)
{
    const qsizetype slash = key.lastIndexOf('/');
    if (!key.startsWith('/') || key.size() < 2 || slash == key.size() - 1)
        return Fd();
    const Fd top = openRoot(root);
    return top.valid() ? openInTree(top.get(), slash == 0 ? QByteArrayLiteral("/") : key.left(slash)) : Fd();
}

// The mount an open item is on.
std::optional<quint64> mountOf(int fd)
{
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &status) != 0
        || !(status.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return status.stx_mnt_id;
}

// Every folder of the tree open on `folder` (of status `self`) on its own
// mount (a btrfs subvolume not mounted included), by identity, links not
// followed.
void addTree(int folder, const struct stat &self, QSet<Identity> &into, int depth, qsizetype &budget)
{
    into.insert(identityOf(self));
    if (depth >= kMaxAncestors || --budget <= 0)
        return;
    const Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return;
    FolderEntries::forEach(listing.get(), [&](const FolderEntries::Entry &entry) {
        if (entry.type != DT_DIR && entry.type != DT_UNKNOWN)
            return;
        Fd child(::openat(listing.get(), entry.name.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        struct statx sx {};
        if (child.valid() && ::fstat(child.get(), &st) == 0
            && ::statx(child.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0
            && !MountBoundary::beginsMount(MountBoundary::mountRootOf(sx), st.st_dev, self.st_dev))
            addTree(child.get(), st, into, depth + 1, budget);
    });
}

// The names in an open folder, "." and ".." left out.
std::optional<std::vector<QByteArray>> entriesOf(int folder)
{
    std::vector<QByteArray> names;
    const Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return std::nullopt;
    const FolderEntries::Listing read = FolderEntries::forEach(listing.get(), [&](const FolderEntries::Entry &entry) {
        names.emplace_back(entry.name.data(), qsizetype(entry.name.size()));
    });
    if (read != FolderEntries::Listing::Complete)
        return std::nullopt;
    return names;
}

// The whole of a file, in one read where its size allows; none when it
// cannot be opened or read (a link in its place included).
std::optional<QByteArray> readWhole(int folder, const char *name, struct stat *status)
{
    // Never waiting on what is not a file (a pipe).
    const Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    QByteArray text(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == text.size())
            text.resize(text.size() * 2 + 4096);
        const ssize_t got = ::read(fd.get(), text.data() + filled, size_t(text.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    text.truncate(filled);
    if (status)
        *status = st;
    return text;
}

bool endsWith(const char *name, std::string_view suffix)
{
    const size_t length = std::strlen(name);
    return length > suffix.size() && std::string_view(name + length - suffix.size()) == suffix;
}

// Whether a folder on the way to `path` (absolute), or the path itself, is a link.
bool linkOnTheWay(const QByteArray &path)
{
    QByteArray at;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty())
            continue;
        at += '/' + part;
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

QByteArray TreeWays::realOf(const QByteArray &spelled, int depth)
{
    if (spelled.isEmpty() || spelled == "/")
        return QByteArrayLiteral("/");
    if (const auto known = m_real.constFind(spelled); known != m_real.cend())
        return *known;
    const qsizetype slash = spelled.lastIndexOf('/');
    const QByteArray leaf = spelled.mid(slash + 1);
    const QByteArray above = realOf(slash <= 0 ? QByteArrayLiteral("/") : spelled.left(slash), depth);
    QByteArray real;
    if (leaf.isEmpty() || leaf == ".") {
        real = above;
    } else if (leaf == "..") {
        const qsizetype up = above.lastIndexOf('/');
        real = up <= 0 ? QByteArrayLiteral("/") : above.left(up);
    } else {
        real = (above == "/" ? QByteArray() : above) + '/' + leaf;
        struct stat st {};
        char target[PATH_MAX];
        const QByteArray there = m_root + real;
        // A folder found from its parent is no link: no need to look.
        const bool plain = depth == 0 && m_plain && m_plain(spelled);
        if (!plain && depth < kMaxLinks && ::lstat(there.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const ssize_t length = ::readlink(there.constData(), target, sizeof(target));
            if (length > 0 && length < qsizetype(sizeof(target))) {
                const QByteArray text(target, length);
                const QByteArray at = real;
                real = realOf(text.startsWith('/') ? text : above + '/' + text, depth + 1);
                m_links.push_back({spelled, at, real});
            }
        }
    }
    m_real.insert(spelled, real);
    return real;
}

// Installed-Size (KiB) of every installed package in dpkg's status file, in
// bytes, by name and by name and architecture.
QHash<QString, qint64> installedSizes(const QByteArray &status)
{
    QHash<QString, qint64> sizes;
    QByteArrayView package, architecture, state;
    std::optional<qint64> kib;
    const auto finish = [&] {
        if (!package.isEmpty() && kib && state.endsWith(" installed")) {
            const QString name = QString::fromUtf8(package);
            sizes.insert(name + QLatin1Char(':') + QString::fromUtf8(architecture), *kib * 1024);
            if (!sizes.contains(name))
                sizes.insert(name, *kib * 1024);
        }
        package = architecture = state = {};
        kib.reset();
    };
    const char *at = status.constData();
    const char *const end = at + status.size();
    while (at < end) {
        const char *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const QByteArrayView line(at, (newline ? newline : end) - at);
        at = newline ? newline + 1 : end;
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue; // a field's continuation
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView field = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (field == "Package") {
            package = value;
        } else if (field == "Architecture") {
            architecture = value;
        } else if (field == "Status") {
            state = value;
        } else if (field == "Installed-Size") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (ok && n >= 0)
                kib = n;
        }
    }
    finish();
    return sizes;
}

// Whether `text` names `path` as a whole path (not the start of a longer name).
bool namesPath(const QByteArray &text, const QByteArray &path)
{
    static constexpr char kNameCharacters[] = "._+-@~";
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        if (end == text.size())
            return true;
        const char next = text.at(end);
        const bool nameGoesOn = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')
            || (next >= '0' && next <= '9') || std::memchr(kNameCharacters, next, sizeof(kNameCharacters) - 1);
        if (!nameGoesOn)
            return true;
    }
    return false;
}

void lookAt(int root, std::vector<FolderLook> &folders, const std::atomic<bool> &stop)
{
    struct stat rootStatus {};
    const Identity top = ::fstat(root, &rootStatus) == 0 ? identityOf(rootStatus) : Identity{};
    struct Open {
        QByteArrayView path;
        Fd fd;
    };
    const auto work = [&](size_t from, size_t to) {
        std::vector<Open> opened;                   // the folders on the way to the current one
        QMultiHash<QByteArrayView, quint32> wanted; // names of the current folder, to their places
        char name[NAME_MAX + 1];
        for (size_t at = from; at < to && !stop; ++at) {
            FolderLook &folder = folders[at];
            folder.items.assign(folder.names.size(), Identity{});
            while (!opened.empty() && opened.back().path != "/"
                   && !(folder.path.startsWith(opened.back().path) && folder.path.size() > opened.back().path.size()
                        && folder.path.at(opened.back().path.size()) == '/'))
                opened.pop_back();
            const qsizetype slash = folder.path.lastIndexOf('/');
            const QByteArrayView parentPath = folder.path.first(slash <= 0 ? 1 : slash);
            const QByteArrayView leaf = folder.path.sliced(slash + 1);
            Fd fd;
            bool fromParent = false;
            if (!opened.empty() && opened.back().path == parentPath && folder.path != "/" && leaf.size() <= NAME_MAX) {
                std::memcpy(name, leaf.data(), size_t(leaf.size()));
                name[leaf.size()] = '\0';
                // A link on the way is left to the tree's own resolution below.
                fd = Fd(::openat(opened.back().fd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                fromParent = fd.valid();
            }
            if (!fd.valid())
                fd = openInTree(root, folder.path.toByteArray(), O_RDONLY);
            if (!fd.valid())
                fd = openInTree(root, folder.path.toByteArray());
            struct stat folderStatus {};
            if (!fd.valid() || ::fstat(fd.get(), &folderStatus) != 0) {
                // A folder this user may not reach is there all the same:
                // nothing is to come.
                folder.state = errno == EACCES ? FolderLook::State::Closed : FolderLook::State::Missing;
                continue;
            }
            folder.state = FolderLook::State::Found;
            folder.plain = fromParent;
            folder.id = identityOf(folderStatus);
            // The folders above: its parent's, where it was opened from it.
            folder.above.clear();
            if (!fromParent)
                walkUp(fd.get(), [&](const Identity &above, int) {
                    if (above != folder.id)
                        folder.above.push_back(above);
                    return above != top;
                });
            // Each item by identity, never followed: from the folder's own
            // listing where it lists many, else one by one.
            bool listed = false;
            // A listing costs by the folder's size (ext4 and xfs give it in bytes of entries).
            const qint64 wantedBytes = qint64(folder.names.size()) * 128;
            if (folder.names.size() >= 8 && folderStatus.st_size <= wantedBytes && listingTellsInodes(fd.get())) {
                wanted.clear();
                for (quint32 i = 0; i < quint32(folder.names.size()); ++i)
                    wanted.insert(folder.names[i], i);
                const Fd reading(::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                const auto give = [&](const FolderEntries::Entry &entry) {
                    const auto found = wanted.constFind(QByteArrayView(entry.name));
                    if (found != wanted.cend())
                        folder.items[*found] = Identity{quint64(folderStatus.st_dev), entry.inode};
                };
                // A listing cut short leaves the items to be looked at one by one.
                listed =
                    reading.valid() && FolderEntries::forEach(reading.get(), give) == FolderEntries::Listing::Complete;
                if (!listed)
                    folder.items.assign(folder.names.size(), Identity{});
            }
            if (!listed) {
                for (size_t i = 0; i < folder.names.size(); ++i) {
                    const QByteArrayView leafName = folder.names[i];
                    std::memcpy(name, leafName.data(), size_t(leafName.size()));
                    name[leafName.size()] = '\0';
                    struct stat st {};
                    if (::fstatat(fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        folder.items[i] = identityOf(st);
                }
            }
            opened.push_back({folder.path, std::move(fd)});
        }
    };
    // A whole reading shares the folders out among a few threads.
    const size_t shares = folders.size() >= 4000 ? 4 : 1;
    std::vector<std::thread> helpers;
    for (size_t share = 1; share < shares; ++share)
        helpers.emplace_back(work, folders.size() * share / shares, folders.size() * (share + 1) / shares);
    work(0, folders.size() / shares);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace packages
