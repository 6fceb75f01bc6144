#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// What a scan saw of one item, kept on its record so the item can be checked
// again just before it is deleted (see fs/CheckedRemoval.h).
struct SeenStat {
    // The item's path as the file system's bytes, without a final "/". Links
    // above the item that were there when it was seen are already resolved,
    // so the path itself holds none: one that appears later is noticed.
    QByteArray path;
    quint32 type = 0; // the file-type bits of st_mode (S_IFREG, S_IFDIR, S_IFLNK, ...)
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    qint64 ctimeSec = 0;
    qint64 ctimeNsec = 0;
    quint64 dev = 0; // statx's (major << 32) | minor
    quint64 ino = 0;
    std::optional<std::pair<qint64, qint64>> birth; // seconds, nanoseconds; where the file system keeps it
    // Found below a root the user named (the home, a picked folder): what is
    // mounted on the way down to that root was the user's choice. Without
    // it, a view of a folder on the item's way leaves it (CheckedRemoval).
    bool namedRoot = false;

    bool isFolder() const;
    bool isLink() const;

    // The item at `path` as it is now, not following a link at its end; none
    // when nothing is there. Links in the folders above it are resolved once,
    // here (realpath of the parent).
    static std::optional<SeenStat> of(const QByteArray &path);
    static std::optional<SeenStat> of(const QString &path);
    // The entry `name` of the folder open on `dirfd`, not following a link;
    // none when it cannot be read. The path is left empty. An empty name is
    // the open item itself.
    static std::optional<SeenStat> at(int dirfd, const char *name);

    // "The same item" as a clean understands it. A folder: same kind, device
    // and inode, and birth time where both sides know it (its own size and
    // times change whenever anything inside does, and say nothing of its
    // content). Anything else: also the same size, modification time and
    // status-change time (nobody can set that one back, so a file written
    // anew under a reused inode number shows).
    bool sameItemAs(const SeenStat &now) const;

    friend bool operator==(const SeenStat &, const SeenStat &) = default;
};
