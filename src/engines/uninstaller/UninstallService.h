#pragma once

#include "core/Module.h"
#include "platform/Paths.h"

#include <QHash>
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

    // --- the module-style uninstaller's rules ---
    // Its module's position in AppModuleService::appModules.
    static constexpr qint64 moduleIndex = 8;
    // The identifier prefixes of UninstallFolderInfo.
    static const QStringList &WHITE_LIST();
    // The folder holding the applications it scans.
    static QString path(const Paths &paths = Paths::current());

    // What each of the n + 1 percentage reports of a scan of n names carries
    // (the same value every time, not a running total).
    static float scanStep(qsizetype names);

    // Each name's leftovers, by UninstallFolderInfo's matcher, or Chrome's fixed
    // list for Chrome's identifier. A name must be a single entry of `folder`:
    // any other (empty, ".", "..", holding "/") gets no entry.
    static QHash<QString, QStringList> matchTable(const QStringList &names, const QString &folder,
                                                  const Paths &paths = Paths::current());

    // One application's category: the bundle's record (index 0) first, one
    // record per leftover behind it (1, 2, ...), sizes added up. A leftover
    // no longer there stays listed as "app" of size 0; a link counts 0 bytes
    // and is never entered.
    static Category appCategory(const QString &bundlePath, const QStringList &leftovers, qint64 finder);
};
