#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

// System Junk: the items directly inside each category's roots; in the "pro"
// variant the language category lists the removable language folders of the
// applications in its first root, and the system-cache category also walks
// its "SystemCache" roots a few levels deep. "regular" keeps only items the
// user may delete.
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

    static inline const QString systemCacheType = QStringLiteral("SystemCache");
};
