#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The user's defaults: a QSettings stored as a property list (so texts,
// numbers, Booleans and dates keep their kinds, as the keys' readers expect),
// one file per edition named after its bundle identifier:
// ~/.config/zentidy/<CFBundleIdentifier>.plist.
class UserDefaults
{
public:
    UserDefaults() = delete;

    static std::unique_ptr<QSettings> standard();
    static QSettings::Format format();

    // Tests keep their defaults under a temporary folder.
    static void setDirectoryForTesting(const QString &dir);
};
