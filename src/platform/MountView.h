#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Whether a mount is a volume of its own or a view of a folder shown
// elsewhere, told from the mount table alone; the one rule the walker, the
// remover, the shredder and Volumes ask.
//
// A volume of its own shows a whole tree (a file system's root, root field
// "/", or a btrfs subvolume's root, its `subvol=` naming the root field)
// and is the only mount of that file system showing any of the tree or a
// tree holding it, wherever the other stands in the table; tmpfs and
// fuseblk (ntfs-3g, exFAT) included. The root field is the folder within
// the whole file system, so on btrfs a subvolume nested in another one
// mounted elsewhere is shown there too. A view is every other mount: a
// bind mount of a folder (a root deeper than the file system's or the
// subvolume's), a file system, subvolume or nested subvolume that another
// mount shows too (each of the two is a view), an overlay, and any other
// FUSE file system (bindfs, squashfuse, sshfs: they can show any folder).
namespace MountView {

enum class Kind { Volume, View };

// One line of /proc/self/mountinfo, escapes undone.
struct Line {
    quint64 id = 0;
    quint64 parent = 0;
    QByteArray majorMinor; // "8:1"
    QByteArray root;       // the folder of the file system shown there
    QByteArray mountPoint;
    QByteArray options; // the mount's own ("rw,relatime")
    QByteArray type;
    QByteArray source;
    QByteArray superOptions;
};

// Undoes mountinfo's octal escapes ("\040" for a blank).
QByteArray unescape(const QByteArray &field);
// None for a line that is not a mount's.
std::optional<Line> parseLine(const QByteArray &line);
// Every mount of a mountinfo text, in its order.
QList<Line> parse(const QByteArray &mountinfo);

// The mount `index` of `table`.
Kind kindOf(const QList<Line> &table, qsizetype index);
// Of the mount of id `from` and the mounts it lies in, up to (not
// including) the mount `upTo`: the first that is a view, as its index in
// `table`; none when none is. A mount missing from the table is taken for
// a view (-1): nothing tells what it shows.
std::optional<qsizetype> viewOnTheWay(const QList<Line> &table, quint64 from, quint64 upTo);

// This process's mount table now; none when it cannot be read. Read again
// only when the kernel says it changed since the last read.
std::optional<QList<Line>> readTable();
// The mount of id `id` in it; none when it is not there or the table
// cannot be read.
std::optional<Kind> kindOfMount(quint64 id);

} // namespace MountView
