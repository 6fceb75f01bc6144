#pragma once

#include "core/SeenStat.h"

#include <QByteArray>
#include <QList>

#include <optional>

// An item held open for as long as a decision rests on it: reached one
// folder at a time without following a link, the item itself not followed
// either, and looked at through its own descriptor from then on, so what is
// compared is the very file or folder that was checked, whatever its name
// comes to point at meanwhile.
class OpenedItem
{
public:
    OpenedItem() = default;
    ~OpenedItem();
    OpenedItem(OpenedItem &&other) noexcept;
    OpenedItem &operator=(OpenedItem &&other) noexcept;
    OpenedItem(const OpenedItem &) = delete;
    OpenedItem &operator=(const OpenedItem &) = delete;

    // The item at `path` (bytes, absolute); none when it is not there, a
    // folder on the way is a link, or it cannot be opened. A file is opened
    // for reading, a folder for listing, a link as itself; anything else as
    // a place only.
    static std::optional<OpenedItem> open(const QByteArray &path);

    // What the item is now, from its descriptor.
    const SeenStat &stat() const { return m_stat; }
    // Whether `path` still names this very item (device and inode), reached
    // without a link.
    bool stillAt(const QByteArray &path) const;

    // The same bytes: two files of equal content, two links to the same
    // target, or two folders holding the same names, each of the same kind
    // and content, throughout. Anything else differs.
    static bool sameContent(const OpenedItem &a, const OpenedItem &b);
    // The same, telling each pair of entries compared: its path below the
    // two items ("" for the items themselves) and what each side was when
    // opened, before its bytes were read, so a later look shows any change
    // made during the comparison or after it.
    struct Compared {
        QByteArray below;
        SeenStat a;
        SeenStat b;
    };
    static bool sameContent(const OpenedItem &a, const OpenedItem &b, QList<Compared> &compared);

    // What the entry at `below` (a path under this folder, "" for the item
    // itself) is now, reached from this item's descriptor without a link.
    std::optional<SeenStat> statBelow(const QByteArray &below) const;

private:
    friend class OpenedItemAccess;
    explicit OpenedItem(int fd, const SeenStat &stat) : m_fd(fd), m_stat(stat) {}
    int m_fd = -1;
    SeenStat m_stat;
};
