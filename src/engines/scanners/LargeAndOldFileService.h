#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <QDateTime>

// Large and old files in the home folder, each shown in a size category and
// an age category as one shared record. "pro" keeps every candidate,
// "regular" only those the user may delete.
class LargeAndOldFileService : public Service
{
public:
    static constexpr qint64 kSizeFloor = 65536;         // 64 KiB
    static constexpr qint64 kLargeSize = 5242880;       // 5 MiB
    static constexpr qint64 kVeryLargeSize = 104857600; // 100 MiB
    static constexpr qint64 kAgeSeconds = 2592000;      // 30 days
    static constexpr qint64 kOneYearSeconds = 31536000; // 365 days

    static void scanLargeAndOldFile(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                    ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                    const DispatchQueueRef &dispatch);
    static void scanProLargeAndOldFile(const FeatureInfo &featureInfo, ScanProgress progress,
                                       ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                       const DispatchQueueRef &dispatch);
    static void scanRegularLargeAndOldFile(const FeatureInfo &featureInfo, ScanProgress progress,
                                           ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                           const DispatchQueueRef &dispatch);

    // Rebuilds the four categories from the records left after a clean: each
    // distinct record is renumbered (findex, hashValue, childrenInfos.finder)
    // and placed in at most one size and one age category; `id` and `id2`
    // hold its positions there. Other categories end up empty.
    static QList<CategoryInfo> filterAllFile(QList<CategoryInfo> category);

    // The candidate rule for one item of the walk (the walker's filter).
    static bool filter(const URLResourceValues &values, DirectoryEnumerator *enumerator, const QString &home,
                       bool deletableOnly);
    static bool checkData(const URLResourceValues &values, bool deletableOnly);
};
