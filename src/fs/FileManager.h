#pragma once

#include <QString>

// The few file-manager questions the walker and the scanners ask.
class FileManager
{
public:
    FileManager() = delete;

    // Follows a symbolic link, as the platform's test does.
    static bool fileExistsAtPath(const QString &path, bool *isDirectory = nullptr);

    // Whether the current user may remove the item in process: the folder
    // holding it must be writable and searchable, and, when that folder has
    // the sticky bit, the user must own the item or the folder (or be root).
    // A read-only file system makes nothing deletable. "" is never deletable.
    static bool isDeletableFileAtPath(const QString &path);

    // A package is a directory that the file browser shows as one item: its
    // name ends in a bundle extension (".app", ".bundle", ".photoslibrary", ...).
    static bool isPackageName(const QString &name);
    static bool isPackageName(const char *name);

    // Hidden in file listings: the name starts with a dot.
    static bool isHiddenName(const QString &name) { return name.startsWith(QLatin1Char('.')); }
};
