#pragma once

#include <QStringList>

// The uninstaller engine (class-level members only).
class UninstallService
{
public:
    UninstallService() = delete;

    // Entries of the applications folder that are never examined: the
    // system's own applications and the Utilities folder. Compared exactly
    // (case-sensitive) with an entry's file name.
    static const QStringList &BLACK_LIST();
};
