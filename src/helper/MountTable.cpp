/*
 * Turns the text of a mountinfo file into a list of mounts in file order and looks one up by its
 * mount point. Lines that lack the needed fields are dropped, and a file that cannot be opened
 * gives an empty table.
 */
#include "helper/MountTable.h"

#include <QDir>
#include <QFile>

namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes as \ooo.
QString unmangle(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // "\040" is octal for 32, a blank; "\777" would be 511, no byte, so its backslash is
            // copied as it stands.
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QString::fromUtf8(out);
}

} // namespace

MountTable MountTable::read(const QString &mountInfoPath)
{
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

MountTable MountTable::parse(const QByteArray &text)
{
    MountTable table;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf("-");
        // The optional fields vary in number, so type and source are found from the "-"; a missing
        // one gives -1 and fails here.
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        table.m_mounts.append({unmangle(fields.at(4)), unmangle(fields.at(dash + 1)), unmangle(fields.at(dash + 2))});
    }
    return table;
}

std::optional<MountTable::Mount> MountTable::mountAt(const QString &path) const
{
    const QString wanted = QDir::cleanPath(path);
    // Searched from the end because a later mount on the same point covers the earlier ones.
    for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it) {
        if (it->mountPoint == wanted)
            return *it;
    }
    return std::nullopt;
}
