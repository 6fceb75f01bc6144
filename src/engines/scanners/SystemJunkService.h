#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"
#include "fs/FolderServices.h"

// System Junk: the items directly inside each category's roots; in the "pro"
// variant the language category lists the removable language folders of the
// applications in its first root, and the system-cache category also walks
// its "SystemCache" roots a few levels deep. "regular" keeps only items the
// user may delete. Roots of type "RotatedLogs" offer only the rotated logs
// found anywhere below them.
class SystemJunkService : public Service
{
public:
    static void scanSystemJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                               ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                               const DispatchQueueRef &dispatch);
    static void scanProSystemJunk(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                  ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch);
    static void scanRegularSystemJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                      ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                      const DispatchQueueRef &dispatch);

    // Below the system-cache roots: folders deeper than three levels are
    // kept whole (their contents are not entered); above that depth only
    // files are kept, so every byte counts once.
    static bool systemCacheFilter(const URLResourceValues &values, DirectoryEnumerator *enumerator);
    // "regular": items the current user may delete.
    static bool deletableFilter(const URLResourceValues &values, DirectoryEnumerator *enumerator);

    // A log that has been rotated away: a numbered generation ("syslog.1",
    // "dpkg.log.2.xz"), a gzipped one ("*.gz") or an old one
    // ("Xorg.0.log.old"). The live logs are never offered (nor apt's
    // "eipp.log.xz", which apt writes compressed); the journal is left to
    // journalctl.
    static bool isRotatedLogName(const QString &name);
    // `filter` below a category's roots, with the roots of type
    // rotatedLogsType (given as paths ending in "/") searched all the way
    // down for regular files of rotated logs only; every other root keeps
    // the one-level rule.
    static FolderServices::Filter withRotatedLogs(QStringList rotatedRoots, FolderServices::Filter filter);
    // The paths (ending in "/") of a category's rotatedLogsType roots.
    static QStringList rotatedLogRoots(const CategoryURL &roots);

    static inline const QString systemCacheType = QStringLiteral("SystemCache");
    static inline const QString rotatedLogsType = QStringLiteral("RotatedLogs");
};
