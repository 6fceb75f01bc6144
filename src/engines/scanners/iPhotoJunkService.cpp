/*
 * Finds picture files in the cache folders of a Photos library and reports them as the contents of
 * the photo cache category. The entry point runs a shared start check, then the scan opens one run
 * and either reports a category at once or queues its walk. A queued walk locates the library,
 * derives its cache roots, lists the files whose names pass the filter and merges the results of
 * the roots into one report. A category with nothing to walk must still be reported, because the
 * run completes on those reports.
 */
#include "engines/scanners/iPhotoJunkService.h"

#include "engines/scanners/JunkWalk.h"
#include "fs/DirectoryReader.h"
#include "platform/Paths.h"

#include <QFile>
#include <QOperatingSystemVersion>

namespace {

const URLResourceKeys &photoKeys()
{
    return JunkWalk::keysWithPath();
}

} // namespace

void iPhotoJunkService::scaniPhotoJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                       ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                       const DispatchQueueRef &dispatch)
{
    // The callbacks go into the check unmoved, since they are still needed for the scan when it
    // succeeds.
    if (JunkWalk::begin(featureInfo, version, false, singleDone, done))
        scanProiPhotoJunk(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                          std::move(done), dispatch);
}

void iPhotoJunkService::scanProiPhotoJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                          ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                          const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    // Without a run the loop ends before its first pass and nothing is queued.
    for (qint64 i = 0; run && i < run->categoryCount(); ++i) {
        const CategoryInfo &category = featureInfo.categoryInfo.at(i);
        if (category.type != CategoryKind::PhotoCache) {
            // Nothing to walk here; reported at once so the scan can complete.
            run->dones(i, {}, Folder::make(scanrecords::emptyPathURL()));
            continue;
        }
        // The job may run after this call has returned, so it captures copies; the category
        // reference points into featureInfo and must not be used inside.
        dispatch->async([run, i, state = category.state, progress, showPercents] {
            const std::optional<QUrl> library = getPhotoslibraryPath();
            if (!library) {
                run->dones(i, {}, Folder::make(QUrl::fromLocalFile(QStringLiteral("~/"))));
                return;
            }
            const QList<QUrl> roots = libraryRoots(*library);
            // The result callback captures by reference, so it relies on being called before this
            // job's locals go away.
            FolderServices::urlsInfoList(
                roots, state, photoKeys(), FolderServices::SkipsHiddenFiles, run->feature().finder, progress,
                showPercents, &iPhotoJunkService::filter,
                [&](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
                    auto [list, totals] = mergeRoots(roots, details, info);
                    run->dones(i, std::move(list), std::move(totals));
                });
        });
    }
}

std::optional<QUrl> iPhotoJunkService::getPhotoslibraryPath()
{
    return getPhotoslibraryPath(QStringLiteral("photoslibrary"));
}

std::optional<QUrl> iPhotoJunkService::getPhotoslibraryPath(const QString &fragment)
{
    const QString pictures = Paths::current().path(Paths::Location::Pictures);
    if (pictures.isEmpty())
        return std::nullopt;
    fsinternal::Listing listing;
    if (!fsinternal::readListing(fsinternal::openRootDir(pictures), listing, false))
        return std::nullopt;
    std::optional<QUrl> found;
    // There is no break on a match: if "A.photoslibrary" is listed before "B.photoslibrary", B
    // replaces A.
    for (const fsinternal::Entry &e : listing.entries) {
        const QString name = Service::decodeFileName(QByteArray::fromStdString(e.name));
        if (!name.contains(fragment))
            continue;
        QString path = pictures + QLatin1Char('/') + name;
        // Only an entry known to be a folder gets the final slash here; libraryRoots adds it when
        // it is missing.
        if (e.statOk && e.st.isDirectory())
            path += QLatin1Char('/');
        found = QUrl::fromLocalFile(path);
    }
    return found;
}

QList<QUrl> iPhotoJunkService::libraryRoots(const QUrl &library)
{
    QString base = library.toLocalFile();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Expects base to end in a slash: "/p/L.photoslibrary/" with "resources/Version" gives
    // "/p/L.photoslibrary/resources/Version/".
    const auto root = [&](const QString &sub) { return QUrl::fromLocalFile(base + sub + QLatin1Char('/')); };
    // Libraries before macOS 10.12 keep their caches in one folder; later ones
    // (and any library found elsewhere) in three.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    // The system type is tested too, so that a low version number of another system does not
    // select the old layout.
    if (os.type() == QOperatingSystemVersion::MacOS
        && os < QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 10, 12))
        return {root(osx11PhotoPath1)};
    return {root(osx12PhotoPath1), root(osx12PhotoPath2), root(osx12PhotoPath3)};
}

bool iPhotoJunkService::filter(const URLResourceValues &values, DirectoryEnumerator *)
{
    const std::optional<QString> path = values.path();
    if (!path)
        return false;
    // Only the last path component counts, so a folder with ".jpg" in its name does not let its
    // files through. Without a slash, lastIndexOf gives -1 and the whole string is kept.
    const QString name = path->mid(path->lastIndexOf(QLatin1Char('/')) + 1);
    // Case matters and the match may be anywhere in the name: "a.png.tmp" passes, "A.PNG" does
    // not.
    return name.contains(QLatin1String(".png")) || name.contains(QLatin1String(".jpg"))
        || name.contains(QLatin1String(".jpeg"));
}
