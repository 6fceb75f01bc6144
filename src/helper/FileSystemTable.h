#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Edits of the file-system table's text for the NTFS write switch.
class FileSystemTable
{
public:
    // A field as the table writes it: blank as \040, backslash as \134. None
    // for an empty name or one holding a control character, which could end
    // the line and start another.
    static std::optional<QString> escapeField(const QString &value);
    // The line that switches writing on for the volume called `displayName`.
    static std::optional<QString> lineFor(const QString &displayName);
    // Whether a line of `text` (comments aside) has `device` as its first field.
    static bool namesDevice(const QString &text, const QString &device);
    // `text` with a line for each name that no line of `text` names yet
    // (names refused by escapeField are left out).
    static QString withVolumes(const QString &text, const QStringList &displayNames);
};
