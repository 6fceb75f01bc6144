#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The keys of a desktop entry's "[Desktop Entry]" group, as written (values
// still escaped; the first of a repeated key holds). None when the file
// cannot be read or is over 1 MiB: no launcher is that large.
std::optional<QMap<QString, QString>> desktopEntryKeys(const QString &path);
