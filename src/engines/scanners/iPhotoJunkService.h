#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <QUrl>

#include <optional>

// The Photos library caches: picture files kept inside the user's Photos
// library for faces, masters and versions. "pro" variant only.
class iPhotoJunkService : public Service
{
public:
    static inline const QString osx12PhotoPath1 = QStringLiteral("resources/media/face");
    static inline const QString osx12PhotoPath2 = QStringLiteral("resources/media/master");
    static inline const QString osx12PhotoPath3 = QStringLiteral("resources/Version");
    static inline const QString osx11PhotoPath1 = QStringLiteral("resources/media/moduleresources");

    static void scaniPhotoJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                               ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                               const DispatchQueueRef &dispatch);
    static void scanProiPhotoJunk(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                  ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch);

    // The last entry of the user's Pictures folder whose name contains
    // "photoslibrary"; none when there is none or the folder cannot be read.
    static std::optional<QUrl> getPhotoslibraryPath();
    // The same for any name fragment.
    static std::optional<QUrl> getPhotoslibraryPath(const QString &fragment);

    // The library's cache folders, by the layout of the running system.
    static QList<QUrl> libraryRoots(const QUrl &library);

    static bool filter(const URLResourceValues &values, DirectoryEnumerator *enumerator);
};
