#pragma once

#include "core/FolderInfo.h"
#include "core/Module.h"
#include "core/Service.h"
#include "fs/DirectoryEnumerator.h"
#include "fs/URLResourceValues.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// The older junk-file scan on the first-generation module list: fills the
// junk-file module's categories with tree nodes: the caches inside the
// Photos library ("Photo"), the user's caches ("System_Cache") and the
// contents of the listed folders (any other kind). Runs on the calling
// thread, reports on the main queue, cannot be stopped. No screen starts it.
class JunkFileService : public Services
{
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Filter = std::function<bool(const QUrl &, DirectoryEnumerator &)>;

    static constexpr qint64 moduleIndex = 2;
    static inline const QString newOSXPhotoAddComponentPath1 = QStringLiteral("resources/media/face");
    static inline const QString newOSXPhotoAddComponentPath2 = QStringLiteral("resources/media/master");
    static inline const QString oldOSXPhotoAddComponentPath1 = QStringLiteral("resources/media/moduleresources");

    // The folder the Photos library is looked for in: the user's Pictures.
    static QString photoPath();

    static void scan(Progress progress, ShowPercent showPercent, std::function<void()> done);
    static void scanPhoto(Category &category, const Progress &progress, const ShowPercent &showPercent);
    static void scanSystemCache(Category &category, const Progress &progress, const ShowPercent &showPercent);
    static void scanFolder(Category &category, const Progress &progress, const ShowPercent &showPercent,
                           const Filter &filter = {});

    // Items the user may delete, up to three levels below a cache root, but
    // none of the first levels of the per-user temporary area.
    static bool systemCacheFilter(const QUrl &url, DirectoryEnumerator &enumerator);
};

// The list builders of the junk-file scan.
class JunkFileModuleInfo : public FolderInfo
{
public:
    using FolderInfo::FolderInfo;
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;

    static std::pair<QList<FolderInfoRef>, qint64>
    getJunkFileFolderInfoList(const QList<FolderUrl> &urls, const Progress &progress, const ShowPercent &showPercent,
                              const JunkFileService::Filter &filter = {});
    // The last entry of the Pictures folder whose name contains `fragment`.
    static std::optional<QUrl> getPhotoslibraryPath(const QString &fragment);
    // Every item below `path` the predicate keeps (it gets no values for an
    // item whose values cannot be read), numbered from 0.
    static std::pair<QList<FolderInfoRef>, qint64>
    getPhotoInfoList(const QUrl &path, const Progress &progress, const ShowPercent &showPercent,
                     const std::function<bool(const URLResourceValues *)> &filter, qint64 status);
};
