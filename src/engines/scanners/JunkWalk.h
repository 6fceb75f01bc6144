#pragma once

#include "core/FeatureInfo.h"
#include "engines/scanners/ScanRun.h"
#include "fs/FolderServices.h"

#include <QList>
#include <QUrl>

#include <limits>
#include <memory>

// What the junk scanners share on top of the calling shape: their key sets,
// the one-level walk of a category's roots, and the completion of a
// category that has nothing to walk.
class JunkWalk
{
public:
    JunkWalk() = delete;

    // Localized name, file size, effective icon, regular file, directory,
    // package, hidden.
    static const URLResourceKeys &keys();
    // The same and the item's path, for filters that read it.
    static const URLResourceKeys &keysWithPath();

    // Only the direct, visible children of each root.
    static constexpr FolderServices::EnumerationOptions kOneLevel = FolderServices::SkipsHiddenFiles
        | FolderServices::SkipsPackageDescendants | FolderServices::SkipsSubdirectoryDescendants;

    static bool acceptAll(const URLResourceValues &, DirectoryEnumerator *) { return true; }

    // Every root URL of a category, in registry order.
    static QList<QUrl> roots(const CategoryURL &category);

    // `showPercent` with every fraction divided by `divisor`.
    static ScanShowPercent scaled(ScanShowPercent showPercent, float divisor);

    // Walks `roots` on the calling thread and completes category `ci` with the
    // merged records and totals. Without roots the walker would never answer:
    // the category completes at once, empty, with its share of 1.0.
    static void walk(const std::shared_ptr<ScanRun> &run, qint64 ci, const QList<QUrl> &roots, int state,
                     const URLResourceKeys &keys, FolderServices::EnumerationOptions options,
                     const ScanProgress &progress, const ScanShowPercent &showPercents,
                     const FolderServices::Filter &filter);

    // Category `ci` finished with nothing: its share, then its completion.
    static void completeEmpty(const std::shared_ptr<ScanRun> &run, qint64 ci, const ScanShowPercent &showPercents);

    static FolderRef emptyTotals() { return Folder::make(scanrecords::emptyPathURL()); }

    // The direct, visible entries of a folder with the given values, in
    // listing order (packages are not entered); none for a file or a folder
    // that cannot be read. Entries met while `scanID` reads suspend are left out.
    static QList<URLResourceValues> listing(const QUrl &folder, const URLResourceKeys &keys, qint64 scanID);

    // A scan identifier nobody writes: for walks that cannot be stopped.
    static constexpr qint64 kNoScan = std::numeric_limits<qint64>::min();

    // The last component of a path, without a final "/".
    static QString fileName(QString path);
};
