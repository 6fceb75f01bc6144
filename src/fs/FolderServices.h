#pragma once

#include "core/DetailInfo.h"
#include "core/DispatchQueue.h"
#include "core/ImageRef.h"
#include "core/SeenStat.h"
#include "core/Service.h"
#include "core/URLResourceKey.h"
#include "fs/DirectoryEnumerator.h"
#include "fs/URLResourceValues.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The folder walker and the size rule (class-level members only).
class FolderServices
{
public:
    FolderServices() = delete;

    // Directory-enumeration options, as bits.
    enum EnumerationOption : unsigned {
        SkipsSubdirectoryDescendants = 1,
        SkipsPackageDescendants = 2,
        SkipsHiddenFiles = 4,
        // The root is one the user named (the home, a picked folder): walked
        // whatever mount it is, a view of a folder too, and never past a
        // mount below it. Its records say so (SeenStat::namedRoot). Without
        // it a root with a view on its way is no root (fsinternal::RootOf).
        RootNamedByUser = 8,
        // The root's folders the walk may enter are measured a few ahead of
        // it, side by side, rather than each when the filter asks: for a
        // filter that asks the size of every folder it sees.
        MeasuresFoldersAhead = 16,
    };
    using EnumerationOptions = unsigned;

    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float fraction)>;
    // Called on the walking thread for every item whose values could be read;
    // true keeps it. The enumerator is absent for a root that is a file.
    using Filter = std::function<bool(const URLResourceValues &values, DirectoryEnumerator *enumerator)>;
    using RecordsByRoot = QHash<QUrl, QList<DetailInfoRef>>;
    using TotalsByRoot = QHash<QUrl, FolderRef>;
    using Done = std::function<void(const RecordsByRoot &records, const TotalsByRoot &totals)>;
    using ErrorHandler = std::function<bool(const QUrl &url, const QString &error)>;

    // Walks each root in turn on the calling thread and returns after `done`.
    //  - every item that passes `filter` is counted in its root's Folder totals
    //    and reported through `progress` (posted to the main queue, in order);
    //    one with a size above 0 also becomes a record (findex = records
    //    already made for the root, in the order of discovery);
    //  - a folder or package item's size is everything below it (hidden items
    //    and package contents included, links not followed, each hard-linked
    //    file once);
    //  - after the last root, showPercent(1.0) is posted and `done` called
    //    with both maps. An empty root list makes no call at all.
    // While the scan-state entry `scanID` reads suspend, items are dropped and
    // no folder is entered (a folder still being measured is dropped too).
    // `dispatchQueue` is accepted and not used.
    static void urlsInfoList(const QList<QUrl> &url, int state, const URLResourceKeys &propertiesForKey,
                             EnumerationOptions enumOptions, qint64 scanID, Progress progress, ShowPercent showPercent,
                             const Filter &filter, const Done &done, const DispatchQueueRef &dispatchQueue = {});

    // One root; `done` is called once, before this returns. `errorHandle`,
    // when given, hears of every folder that cannot be read and returning false
    // stops the walk of this root.
    static void urlInfo(const QUrl &url, int state, const URLResourceKeys &propertiesForKey,
                        EnumerationOptions enumOptions, qint64 scanID, const ErrorHandler &errorHandle,
                        const Filter &filter, Progress progress,
                        const std::function<void(const FolderRef &, const QList<DetailInfoRef> &)> &done);

    // The direct entries of a folder the user named for a scan, each to be
    // walked as a root of its own (a folder's URL ends in "/"), whatever
    // mount the folder is. Left out: hidden entries, links (a walk through
    // one would reach files outside the folder) and what is mounted there.
    // None when the folder is a link, lies below one (see
    // fsinternal::openRootDir) or cannot be read.
    static QList<QUrl> rootEntries(const QString &folder);

    // File: its own size; SearchKey: 0; anything else: everything below it
    // on its own file system.
    static qint64 calculateSize(const QUrl &url, DetailKind kind);

    static QString handleURLToString(const QUrl &url) { return Service::handleURLToString(url); }

    // What a walk saw of an item, for its record: the values' own status
    // under the item's folder's real path (the folders lately asked are
    // remembered per thread for the walk, so it resolves each about once).
    static std::optional<SeenStat> seenOf(const URLResourceValues &values);
    // The same below a folder whose real path the walk already knows: an
    // entry `name` (bytes) of it, with the entry's status.
    static std::optional<SeenStat> seenIn(const QByteArray &realFolder, QByteArrayView name,
                                          const fsinternal::Entry &entry);

    // Stand-ins for values an item has not got.
    static const ImageRef &defaultImage();
    static inline const QString defaultTitle{};
    static constexpr qint64 defaultSize = 0;
    static constexpr qint64 defaultSearchKeySize = 0;
};
