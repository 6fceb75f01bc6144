#pragma once

#include "core/OwnedFd.h"
#include "platform/PackageIndex.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading what dpkg keeps under a tree (the machine's own, or one at a
// root): its lists and status file, and what the listed folders and items
// are on the disk, reached inside the tree as the system there reaches them.
namespace packages {

inline const QByteArray kDpkg = QByteArrayLiteral("/var/lib/dpkg");
inline const QByteArray kInfo = QByteArrayLiteral("/var/lib/dpkg/info");
inline const QByteArray kUpdates = QByteArrayLiteral("/var/lib/dpkg/updates");
inline const QByteArray kStatus = QByteArrayLiteral("/var/lib/dpkg/status");
// Deep enough for any real tree.
constexpr int kMaxAncestors = 256;

using Fd = OwnedFd;

// The folder `machine` (an absolute machine path) of the tree at `root`,
// reached through its links as the system would, but never leaving the tree.
Fd openInTree(int root, const QByteArray &machine, int flags = O_PATH);
Fd openRoot(const QString &root);
// The folder holding the machine path `key` of the tree at `root` (empty for
// the machine's own), reached as the system inside the tree reaches it.
Fd openFolderOf(const QString &root, const QByteArray &key);

// Calls `visit` with the identity of `folder` and of every folder above it,
// up to "/" (or until `visit` says stop), each open as `visit` sees it.
template <typename Visit>
void walkUp(int folder, Visit visit)
{
    Fd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    Identity previous{};
    for (int depth = 0; current.valid() && depth < kMaxAncestors; ++depth) {
        struct stat st {};
        if (::fstat(current.get(), &st) != 0)
            return;
        const Identity id = identityOf(st);
        if (depth > 0 && id == previous)
            return; // "/" is its own parent
        if (!visit(id, current.get()))
            return;
        previous = id;
        current = Fd(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

// The mount an open item is on.
std::optional<quint64> mountOf(int fd);
// Every folder of the tree open on `folder` (of status `self`) on its own
// file system, by identity, links not followed, as long as `budget` lasts.
void addTree(int folder, const struct stat &self, QSet<Identity> &into, int depth, qsizetype &budget);
// The names in an open folder, "." and ".." left out; none when it cannot
// be listed, or its listing was cut short by an error (a part of the lists
// folder is not the lists).
std::optional<std::vector<QByteArray>> entriesOf(int folder);
// The whole of a file, in one read where its size allows; none when it
// cannot be opened or read (a link in its place included), errno telling why.
std::optional<QByteArray> readWhole(int folder, const char *name, struct stat *status = nullptr);
bool endsWith(const char *name, std::string_view suffix);
// Whether a folder on the way to `path` (absolute), or the path itself, is a link.
bool linkOnTheWay(const QByteArray &path);
// Installed-Size (KiB) of every installed package in dpkg's status file, in
// bytes, by name and by name and architecture.
QHash<QString, qint64> installedSizes(const QByteArray &status);
// Whether `text` names `path` as a whole path (not the start of a longer name).
bool namesPath(const QByteArray &text, const QByteArray &path);
QByteArray withoutTrailingSlashes(QByteArray path);

// Looks at listed folders (sorted by path) below the open tree `root`:
// each folder opened once, from its parent where no link is on the way,
// its items from its own listing where it lists many, else one by one.
void lookAt(int root, std::vector<FolderLook> &folders, const std::atomic<bool> &stop);

// The real machine paths of listed folders in the tree at `root` (bytes,
// empty for the machine's own): links followed by their text, as the
// system inside the tree follows them, up to the first name not there.
class TreeWays
{
public:
    // `plain`: whether a listed folder is known to be no link.
    explicit TreeWays(QByteArray root, std::function<bool(QByteArrayView)> plain = {})
        : m_root(std::move(root)), m_plain(std::move(plain))
    {}
    QByteArray realOf(const QByteArray &spelled, int depth = 0);
    // A link met on the way: as a listed path spells it, where it is, and
    // where it leads (machine paths).
    struct Link {
        QByteArray spelled;
        QByteArray at;
        QByteArray target;
    };
    const std::vector<Link> &links() const { return m_links; }

private:
    // As many as the system follows on one path.
    static constexpr int kMaxLinks = 40;
    const QByteArray m_root;
    const std::function<bool(QByteArrayView)> m_plain;
    QHash<QByteArray, QByteArray> m_real;
    std::vector<Link> m_links;
};

} // namespace packages
