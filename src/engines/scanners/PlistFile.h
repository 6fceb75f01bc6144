#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Property lists of other applications (Mail's "PersistenceInfo.plist", a
// device backup's "Info.plist"), read with libplist.
class PlistFile
{
public:
    PlistFile() = delete;

    // The file's top-level dictionary; none when it is missing, is not a
    // regular file (a device or pipe named like it would never end the
    // read), cannot be parsed or holds something else.
    static std::optional<QVariantMap> readDictionary(const QString &path);
};
