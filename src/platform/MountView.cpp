#include "platform/MountView.h"

#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace MountView {

namespace {

// The subvolume a btrfs mount names (its super option `subvol=`); none
// where the kernel does not say.
std::optional<QByteArray> subvolumeOf(const Line &line)
{
    for (const QByteArray &option : line.superOptions.split(',')) {
        if (option.startsWith("subvol="))
            return unescape(option.mid(7));
    }
    return std::nullopt;
}

// The root of the whole tree the mount's file system (or subvolume) holds.
QByteArray treeRootOf(const Line &line)
{
    if (line.type == "btrfs")
        return subvolumeOf(line).value_or(QByteArrayLiteral("/"));
    return QByteArrayLiteral("/");
}

// Whether the folders `a` and `b` of one file system are one, or one holds
// the other.
bool nested(const QByteArray &a, const QByteArray &b)
{
    const QByteArray &outer = a.size() <= b.size() ? a : b;
    const QByteArray &inner = a.size() <= b.size() ? b : a;
    return inner.startsWith(outer)
        && (inner.size() == outer.size() || outer.endsWith('/') || inner.at(outer.size()) == '/');
}

} // namespace

QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char d : digits)
                octal = octal && d >= '0' && d <= '7';
            if (octal) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

std::optional<Line> parseLine(const QByteArray &text)
{
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const QList<QByteArray> fields = text.trimmed().split(' ');
    const qsizetype dash = fields.indexOf("-", 6);
    if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
        return std::nullopt;
    bool ok = false;
    Line line;
    line.id = fields.at(0).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    line.parent = fields.at(1).toULongLong();
    line.majorMinor = fields.at(2);
    line.root = unescape(fields.at(3));
    line.mountPoint = unescape(fields.at(4));
    line.options = fields.at(5);
    line.type = fields.at(dash + 1);
    line.source = unescape(fields.at(dash + 2));
    line.superOptions = dash + 3 < fields.size() ? fields.at(dash + 3) : QByteArray();
    return line;
}

QList<Line> parse(const QByteArray &mountinfo)
{
    QList<Line> table;
    for (const QByteArray &text : mountinfo.split('\n')) {
        if (auto line = parseLine(text))
            table.append(std::move(*line));
    }
    return table;
}

Kind kindOf(const QList<Line> &table, qsizetype index)
{
    const Line &mount = table.at(index);
    // These can show any folder, whatever their root field says.
    if (mount.type == "overlay" || mount.type == "fuse" || mount.type.startsWith("fuse."))
        return Kind::View;
    if (mount.root != treeRootOf(mount))
        return Kind::View; // a folder inside the tree, bound here
    // Another mount of the file system showing any of this tree, or a tree
    // holding it, shows the same files: neither is this mount's own, and
    // which of them the table lists first tells nothing.
    for (qsizetype i = 0; i < table.size(); ++i) {
        const Line &other = table.at(i);
        if (i != index && other.majorMinor == mount.majorMinor && nested(other.root, mount.root))
            return Kind::View;
    }
    return Kind::Volume;
}

std::optional<qsizetype> viewOnTheWay(const QList<Line> &table, quint64 from, quint64 upTo)
{
    QHash<quint64, qsizetype> byId;
    for (qsizetype i = 0; i < table.size(); ++i)
        byId.insert(table.at(i).id, i);
    // A chain longer than the table is a loop of a table read mid-change.
    quint64 id = from;
    for (qsizetype steps = 0; id != upTo && steps <= table.size(); ++steps) {
        const auto it = byId.constFind(id);
        if (it == byId.cend())
            return -1;
        if (kindOf(table, *it) == Kind::View)
            return *it;
        const quint64 parent = table.at(*it).parent;
        // The namespace's root mount: its parent lies outside the table.
        if (parent == id || !byId.contains(parent))
            return std::nullopt;
        id = parent;
    }
    return std::nullopt;
}

std::optional<QList<Line>> readTable()
{
    // The table is read again only when it changed since the last read: the
    // kernel marks an open mountinfo readable with POLLPRI at each change of
    // the mount namespace. A clean asks of every item it removes.
    static std::mutex mutex;
    static int fd = -1;
    static QList<Line> table;
    static bool known = false;
    const std::lock_guard lock(mutex);
    if (fd < 0) {
        fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        known = false;
    }
    pollfd changed{fd, POLLPRI, 0};
    if (known && ::poll(&changed, 1, 0) == 0)
        return table;
    QByteArray text;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            known = false;
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    table = parse(text);
    known = true;
    return table;
}

std::optional<Kind> kindOfMount(quint64 id)
{
    const auto table = readTable();
    if (!table)
        return std::nullopt;
    for (qsizetype i = 0; i < table->size(); ++i) {
        if (table->at(i).id == id)
            return kindOf(*table, i);
    }
    return std::nullopt;
}

} // namespace MountView
