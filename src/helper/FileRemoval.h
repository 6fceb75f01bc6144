#pragma once

#include "fs/CheckedRemoval.h"
#include "fs/LinkFreePath.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

#include <sys/stat.h>

class PackageDatabase;

// Removal and moves of items as root, on the one deletion road
// (fs/CheckedRemoval): a key is resolved from "/" without following any
// symbolic link on the way (fs/LinkFreePath), nothing is done across a
// mount, and the helper adds its own conditions at the deed: the folders a
// system cannot lose and what the package manager looks after.
namespace FileRemoval {

using Fd = LinkFreePath::Fd;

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
    // The helper's root ("" for the running system) and package database.
    const QString &root() const { return m_root; }
    const PackageDatabase *packages() const { return m_packages; }

private:
    using Identity = std::pair<quint64, quint64>;
    static Identity identity(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }
    QSet<Identity> m_items;
    QSet<Identity> m_folders;
    QString m_root;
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

// The conditions the helper adds to the remover's checks.
CheckedRemoval::Conditions conditionsOf(const Protection &protection);

enum class Outcome {
    Done,
    NotDeletable,     // missing, off limits, reached through a link, a mount point, or conditions not understood
    Failed,           // began, but not all of it could be removed
    Changed,          // (some of) it stays: it is not what its conditions say
    ConditionChanged, // (some of) it stays: what its conditions name is not as they say
};

// Removes the item; a folder with everything in it. Does not descend into
// another mount (whatever is mounted below stays, and the removal fails).
// `freedBytes` gets the bytes that left the disk, also of a removal that
// failed part way: the allocated blocks (st_blocks x 512) of every folder
// removed and of every file whose last name went. `conditions` are what the
// item's deed rests on, each vouched for at each unlink by the rule the
// application itself follows in process: "comparedWith", a duplicate's
// comparison with its kept copy (ComparedTwins::Record); "ownProgram", the
// own program of the application whose machine-wide leftover the item is
// (MachineLeftovers::OwnProgram), the item taken only by MachineLeftovers'
// rule. A condition of another name is not understood, and nothing is
// removed.
Outcome removeItem(const QByteArray &path, const Protection &protection, qint64 *freedBytes = nullptr,
                   const QJsonObject &conditions = {});

// Moves `path` into the folder `targetName` beside the item's own folder,
// under the same name; never replaces an item already there. With `create`,
// a missing target folder is made first. Both folders are opened from one
// descriptor of their common parent, without following links. With
// `dropEmptied`, the item's folder goes too once the move left it empty.
bool moveBeside(const QByteArray &path, const QString &targetName, bool create, const Protection &protection,
                bool dropEmptied = false);

} // namespace FileRemoval
