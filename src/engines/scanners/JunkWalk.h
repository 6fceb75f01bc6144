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

    // The entry's first step: the feature's scan-state entry reads start. A
    // variant the scanner has not got ends the scan at once (end, then done
    // with nothing), so no screen waits for it; answers whether to go on.
    static bool begin(const FeatureInfo &featureInfo, const QString &version, bool hasRegular,
                      ScanSingleDone &singleDone, ScanDone &done);

    // A variant's run and its share callback (1 / categories per walked
    // category). A feature without categories ends at once: no run then.
    struct Opened {
        std::shared_ptr<ScanRun> run;
        ScanShowPercent showPercents;
    };
    static Opened open(const FeatureInfo &featureInfo, ScanSingleDone singleDone, ScanDone done,
                       ScanShowPercent showPercent);
    // The same for a run made by the caller.
    static Opened open(std::shared_ptr<ScanRun> run, ScanShowPercent showPercent);

    // One work item on `dispatch` that walks category `ci`'s roots with its
    // check mark (see walk).
    static void walkAsync(const DispatchQueueRef &dispatch, const std::shared_ptr<ScanRun> &run, qint64 ci,
                          const URLResourceKeys &keys, FolderServices::EnumerationOptions options,
                          const ScanProgress &progress, const ScanShowPercent &showPercents,
                          const FolderServices::Filter &filter);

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

    // Reports posted to the main queue (nothing without a callback).
    static void postProgress(const ScanProgress &progress, const QString &path, qint64 size);
    static void postShare(const ScanShowPercent &showPercent, float share);
};
