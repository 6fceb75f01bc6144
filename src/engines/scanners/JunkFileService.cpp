/*
 * Scans the junk-file module: its photo, system-cache and plain folder categories are filled with
 * records and sizes, then written back to the stored list. scan picks the method by the category's
 * type, and a type without a method of its own is treated as a plain folder. System caches are
 * plain folders with a filter added, while photos are walked separately inside the photo library.
 * The operating system version decides which library folders are visited and whether the cache
 * filter applies.
 */
#include "engines/scanners/JunkFileService.h"

#include "core/DispatchQueue.h"
#include "engines/scanners/BundleImages.h"
#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/ModuleCategories.h"
#include "engines/scanners/iPhotoJunkService.h"
#include "fs/FileManager.h"
#include "fs/FolderServices.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QOperatingSystemVersion>

namespace {

const auto postPercent = &JunkWalk::postShare;
const auto postProgress = &JunkWalk::postProgress;

// macOS before 10.12: Photos libraries keep their caches in one folder, and
// the caches are taken without a filter.
bool beforeMacOS1012()
{
    // The system type is tested first, so on a platform other than macOS the answer is false and
    // the newer folders and the filter are used.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return os.type() == QOperatingSystemVersion::MacOS
        && os < QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 10, 12);
}

// Joins with exactly one slash and ends in one: "/p/Lib" and "a/b" give "/p/Lib/a/b/".
QUrl below(const QUrl &library, const QString &relative)
{
    QString base = library.toLocalFile();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl::fromLocalFile(base + relative + QLatin1Char('/'));
}

} // namespace

QString JunkFileService::photoPath()
{
    return Paths::current().path(Paths::Location::Pictures);
}

void JunkFileService::scan(Progress progress, ShowPercent showPercent, std::function<void()> done)
{
    std::optional<QList<Category>> categories = ModuleCategories::read(moduleIndex);
    postPercent(showPercent, 0.0f);
    postProgress(progress, QString(), 0);
    if (categories) {
        for (Category &category : *categories) {
            if (category.type == QLatin1String("Photo"))
                scanPhoto(category, progress, showPercent);
            else if (category.type == QLatin1String("System_Cache"))
                scanSystemCache(category, progress, showPercent);
            else
                scanFolder(category, progress, showPercent);
        }
    }
    // Posted after every report of the scan, so it runs after all of them.
    ModuleCategories::writeBack(moduleIndex, std::move(categories), std::move(done));
}

// Scans either the category's single address or, when that is empty, its list of roots. The filter
// is applied only to the list of roots.
void JunkFileService::scanFolder(Category &category, const Progress &progress, const ShowPercent &showPercent,
                                 const Filter &filter)
{
    // The state is copied to the roots' checked field below, so -1 has to become 0 before that.
    if (category.state == -1)
        category.state = 0;
    if (category.url.url.isEmpty()) {
        if (category.urls.isEmpty()) {
            postPercent(showPercent, 1.0f);
            return;
        }
        for (FolderUrl &root : category.urls)
            root.checked = category.state;
        std::tie(category.files, category.size) =
            JunkFileModuleInfo::getJunkFileFolderInfoList(category.urls, progress, showPercent, filter);
        return;
    }
    category.url.checked = category.state;
    // A folder that cannot be read gives null, which clears the category's files and sets its size
    // to 0.
    const FolderInfoRef root = FolderInfo::folderInfo(category.url, true, progress);
    category.files = root ? root->children : QList<FolderInfoRef>();
    category.size = root ? root->size : 0;
    postPercent(showPercent, 1.0f);
}

void JunkFileService::scanSystemCache(Category &category, const Progress &progress, const ShowPercent &showPercent)
{
    // An empty filter makes getJunkFileFolderInfoList read the roots in full instead of through
    // filterFolderInfo.
    scanFolder(category, progress, showPercent, beforeMacOS1012() ? Filter() : Filter(&systemCacheFilter));
}

// Accepts a cache entry when it is less than four levels deep, lies outside "/var/folders" and can
// be deleted.
bool JunkFileService::systemCacheFilter(const QUrl &url, DirectoryEnumerator &enumerator)
{
    const QString path = handleString(url.toString(QUrl::FullyEncoded));
    if (path.isEmpty())
        return false;
    // An entry at level 4 is refused and not entered, so level 3 is the deepest that can be
    // accepted.
    if (enumerator.level() >= 4) {
        enumerator.skipDescendants();
        return false;
    }
    if (path.contains(QLatin1String("/var/folders")))
        return false;
    return FileManager::isDeletableFileAtPath(path);
}

// Collects the regular files of the library's cache folders into one list. With no library, or no
// files found, the category keeps its earlier files and size.
void JunkFileService::scanPhoto(Category &category, const Progress &progress, const ShowPercent &showPercent)
{
    const std::optional<QUrl> library = JunkFileModuleInfo::getPhotoslibraryPath(QStringLiteral("photoslibrary"));
    if (category.state == -1)
        category.state = 0;
    if (!library)
        return;
    const auto regularFile = [](const URLResourceValues *v) { return v && v->isRegularFile().value_or(false); };
    QList<FolderInfoRef> files;
    qint64 size = 0;
    const QStringList folders = beforeMacOS1012()
        ? QStringList{oldOSXPhotoAddComponentPath1}
        : QStringList{newOSXPhotoAddComponentPath1, newOSXPhotoAddComponentPath2};
    for (const QString &folder : folders) {
        // getPhotoInfoList reports no percentage itself, so the full share is posted once, after
        // both assignments below.
        auto [list, total] = JunkFileModuleInfo::getPhotoInfoList(below(*library, folder), progress, showPercent,
                                                                  regularFile, category.state);
        files += list;
        size += total;
    }
    if (files.isEmpty())
        return;
    category.files = files;
    category.size = size;
    postPercent(showPercent, 1.0f);
}

// Merges the children of several roots into one flat list. The root records themselves are not
// listed, but their sizes make up the total.
std::pair<QList<FolderInfoRef>, qint64>
JunkFileModuleInfo::getJunkFileFolderInfoList(const QList<FolderUrl> &urls, const Progress &progress,
                                              const ShowPercent &showPercent, const JunkFileService::Filter &filter)
{
    QList<FolderInfoRef> list;
    qint64 total = 0;
    // Each root is worth an equal share, posted even when it could not be read: with 4 roots that
    // is 0.25 each.
    const float step = urls.isEmpty() ? 0.0f : 1.0f / float(urls.size());
    for (const FolderUrl &root : urls) {
        const FolderInfoRef record = filter ? FolderInfo::filterFolderInfo(root, filter, progress)
                                            : FolderInfo::folderInfo(root, true, progress);
        if (record) {
            record->checked = root.checked;
            const QString address = record->url.toString(QUrl::FullyEncoded);
            for (const FolderInfoRef &child : record->children) {
                // Numbering runs on across roots, so after a root with 3 children the next one
                // starts at 3.
                child->findex = list.size();
                list.append(child);
                postProgress(progress, address, record->size);
            }
        }
        postPercent(showPercent, step);
        if (record)
            total += record->size;
    }
    return {list, total};
}

std::optional<QUrl> JunkFileModuleInfo::getPhotoslibraryPath(const QString &fragment)
{
    return iPhotoJunkService::getPhotoslibraryPath(fragment);
}

// Builds the records inside the walk's filter hook and drops the walk's own result. The hook
// captures local variables by reference and the list is returned straight after, so the walk must
// finish within this call.
std::pair<QList<FolderInfoRef>, qint64>
JunkFileModuleInfo::getPhotoInfoList(const QUrl &path, const Progress &progress, const ShowPercent &,
                                     const std::function<bool(const URLResourceValues *)> &filter, qint64 status)
{
    QList<FolderInfoRef> list;
    qint64 total = 0;
    const ImageRef icon = bundleImage(QStringLiteral("Photo_Junk"));
    const FolderServices::Filter visit = [&](const URLResourceValues &v, DirectoryEnumerator *enumerator) {
        if (!enumerator || !filter(&v))
            return false;
        FolderInfo::Init init;
        init.findex = list.size();
        init.name = v.localizedName().value_or(QString());
        init.icon = icon;
        init.size = v.fileSize().value_or(0);
        // An unreadable size counts as 0 and an unreadable date becomes the present time, so the
        // file is listed all the same.
        init.date = v.contentModificationDate().value_or(QDateTime::currentDateTimeUtc());
        init.url = v.url();
        init.checked = status;
        const FolderInfoRef record = FolderInfo::make(std::move(init));
        record->seen = FolderServices::seenOf(v);
        total += record->size;
        list.append(record);
        postProgress(progress, record->url.toString(QUrl::FullyEncoded), record->size);
        // Refused even though it was recorded above: the list is built here, and the walk need not
        // gather the entry a second time.
        return false;
    };
    FolderServices::urlInfo(path, 0, URLResourceKeys(FolderInfo::keysToRead()), 0, JunkWalk::kNoScan, {}, visit, {},
                            [](const FolderRef &, const QList<DetailInfoRef> &) {});
    return {list, total};
}
