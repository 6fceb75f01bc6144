#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Small readers for kernel files under /proc and /sys. Those report a size
// of 0 and must be read until end of file; every reader answers "none" when
// the file cannot be opened or does not hold what was asked.
class SysFiles
{
public:
    SysFiles() = delete;

    static std::optional<QByteArray> read(const QString &path, qsizetype limit = 1 << 20);
    // The first line, blanks trimmed.
    static std::optional<QString> readLine(const QString &path);
    // A whole decimal number (the first line); "none" for anything else.
    static std::optional<qint64> readInteger(const QString &path);
    // The negated errno of the last failed read of this thread, -ENOENT when unknown.
    static int lastError();
};
