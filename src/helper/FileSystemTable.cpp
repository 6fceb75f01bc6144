/*
 * Builds volume lines for a file-system table and appends them to the text of an existing one.
 * withVolumes gets each name's line from lineFor, which escapes the name through escapeField, and
 * asks namesDevice whether the text already has it. It all works on strings in memory: no file is
 * read or written here.
 */
#include "helper/FileSystemTable.h"

#include <QRegularExpression>

namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The leading blank ends the label field: the name "My Disk" gives "LABEL=My\040Disk none ntfs
// rw,auto,nobrowse".
const QString kOptions = QStringLiteral(" none ntfs rw,auto,nobrowse");

} // namespace

std::optional<QString> FileSystemTable::escapeField(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    QString out;
    for (QChar c : value) {
        if (isControl(c))
            return std::nullopt;
        if (c == QLatin1Char(' '))
            out += QStringLiteral("\\040");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\134");
        else
            out += c;
    }
    return out;
}

std::optional<QString> FileSystemTable::lineFor(const QString &displayName)
{
    const auto name = escapeField(displayName);
    if (!name)
        return std::nullopt;
    return QStringLiteral("LABEL=") + *name + kOptions + QLatin1Char('\n');
}

bool FileSystemTable::namesDevice(const QString &text, const QString &device)
{
    // A run of blanks or tabs counts as one separator.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.section(blanks, 0, 0) == device)
            return true;
    }
    return false;
}

QString FileSystemTable::withVolumes(const QString &text, const QStringList &displayNames)
{
    QString added;
    for (const QString &name : displayNames) {
        const auto line = lineFor(name);
        // The escaped name is compared, since namesDevice sees fields as written. The dereference
        // holds because lineFor gives a line only when escapeField succeeded.
        if (!line || namesDevice(text, QStringLiteral("LABEL=") + *escapeField(name)))
            continue;
        added += *line;
    }
    if (added.isEmpty())
        return text;
    // Without this newline the first added line would join an unterminated last one.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        return text + QLatin1Char('\n') + added;
    return text + added;
}
