#include "engines/scanners/TrashBinService.h"

#include "core/FolderInfo.h"
#include "engines/scanners/JunkWalk.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QFileInfo>
#include <QSet>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_imageMutex;
QString g_image = QStringLiteral("SystemTrash");

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

// A volume's trash folder may be walked when no folder between the volume
// and it is a symbolic link (anyone may put one on a stick, pointing at the
// home folder) and, for the shared ".Trash", that folder has the sticky bit
// the trash rules ask of it. A folder that is not there is simply empty.
bool isSafeVolumeTrash(const QString &volume, const QString &trash)
{
    QString base = volume;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!trash.startsWith(base + QLatin1Char('/')))
        return false;
    QString path = base;
    for (const QString &part : trash.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(Service::encodeFileName(path).constData(), &st) != 0)
            return true;
        if (!S_ISDIR(st.st_mode))
            return false;
        if (part == QLatin1String(".Trash") && !(st.st_mode & S_ISVTX))
            return false;
    }
    return true;
}

// A freedesktop trash's "info" folder: it describes the items of its
// sibling "files" folder and holds none of its own.
bool isTrashInfoFolder(const QUrl &root)
{
    QString path = Service::handleURLToString(root);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.endsWith(QLatin1String("/info")))
        return false;
    struct stat st {};
    const QString files = path.left(path.size() - 4) + QStringLiteral("files");
    return ::stat(Service::encodeFileName(files).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString withoutFinalSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Marks the records lying directly in one of `trashes` (the "files" folders
// of real trashes) as trash entries: their .trashinfo goes with them.
void markTrashEntries(QList<CategoryInfo> &categories, const QSet<QString> &trashes)
{
    for (CategoryInfo &category : categories) {
        for (const DetailInfoRef &record : std::as_const(category.details)) {
            const QString path = withoutFinalSlash(Service::handleURLToString(record->url));
            record->trashEntry = trashes.contains(path.left(path.lastIndexOf(QLatin1Char('/'))));
        }
    }
}

} // namespace

QString TrashBinService::defaultTrashBinImage()
{
    std::lock_guard lock(g_imageMutex);
    return g_image;
}

void TrashBinService::setDefaultTrashBinImage(const QString &name)
{
    std::lock_guard lock(g_imageMutex);
    g_image = name;
}

QList<TrashBinService::VolumeTrash> TrashBinService::getUSBInfo()
{
    const Volumes &volumes = Volumes::current();
    const Paths paths = Paths::current();
    const auto shown = volumes.mountedVolumePaths(true);
    const auto mounts = volumes.mounts();
    if (!shown || !mounts)
        return {};
    QList<VolumeTrash> found;
    for (const QString &volume : *shown) {
        if (volume == QLatin1String("/"))
            continue; // the start-up volume cannot be unmounted
        const auto removable = volumes.resourceValue(volume, Volumes::Resource::IsRemovable);
        if (!removable || !removable->toBool())
            continue;
        QString type;
        for (const Volumes::Mount &m : *mounts) // the last mount at a point is the one in force
            if (m.mountPoint == volume)
                type = m.fsType;
        if (type.isEmpty() || type.contains(QLatin1String("hfs")))
            continue;
        VolumeTrash entry;
        for (const QString &trash : paths.volumeTrashFolders(volume, ::getuid()))
            if (isSafeVolumeTrash(paths.root() + volume, trash))
                entry.trashes.append(folderURL(trash));
        entry.name = QFileInfo(volume).fileName();
        found.append(entry);
    }
    return found;
}

void TrashBinService::scanTrashBin(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                   ScanShowPercent showPercent, ScanSingleDone singleDone, TrashDone done,
                                   const DispatchQueueRef &dispatch)
{
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    if (version == QLatin1String("pro")) {
        scanProTrashBin(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                        std::move(done), dispatch);
        return;
    }
    // No such variant: the scan still ends, so no screen waits for it.
    ScanRun::create(
        featureInfo, {},
        [featureInfo, done](const ScanResults &) {
            if (done)
                done(featureInfo, 0);
        },
        false)
        ->finishEmpty();
}

void TrashBinService::scanProTrashBin(const FeatureInfo &featureInfo, ScanProgress progress,
                                      ScanShowPercent showPercent, ScanSingleDone, TrashDone done,
                                      const DispatchQueueRef &dispatch)
{
    FeatureInfo working = featureInfo;
    // Each trashed item once: by its entry in "files", not also by its description.
    for (CategoryURL &roots : working.categoryURL)
        roots.url.removeIf([](const urlInfo &root) { return isTrashInfoFolder(root.url); });
    const QString image = defaultTrashBinImage();
    // The real trashes, whose entries' descriptions in "info" go with them:
    // the home trash and the user's trash on each volume.
    QSet<QString> realTrashes{FolderInfo::getUserHomeDirectory() + QStringLiteral("/.local/share/Trash/files")};
    for (const VolumeTrash &volume : getUSBInfo()) {
        for (const QUrl &trash : volume.trashes)
            realTrashes.insert(withoutFinalSlash(Service::handleURLToString(trash)));
        bool taken = false;
        for (const CategoryInfo &c : working.categoryInfo)
            taken = taken || c.title == volume.name;
        if (taken)
            continue;
        QList<urlInfo> roots;
        for (const QUrl &trash : volume.trashes)
            roots.append(urlInfo(0, trash, QStringLiteral("Folder")));
        working.categoryURL.append(CategoryURL(working.categoryURL.size(), roots, image));
        working.categoryInfo.append(CategoryInfo(0, working.categoryInfo.size(), volume.name, image, std::nullopt, 0,
                                                 volumeDescription, CategoryKind::OtherDiskTrashBins, {}));
    }

    const auto run = ScanRun::create(
        working, {},
        [working, done, realTrashes](const ScanResults &results) {
            FeatureInfo filled = working;
            qint64 total = 0;
            for (auto it = results.cbegin(); it != results.cend(); ++it) {
                if (it.key() < 0 || it.key() >= filled.categoryInfo.size())
                    continue;
                CategoryInfo &category = filled.categoryInfo[it.key()];
                const auto &[list, totals] = it.value();
                category.takeScan(list, totals);
                total += category.size;
            }
            markTrashEntries(filled.categoryInfo, realTrashes);
            if (done)
                done(filled, total);
        },
        false);

    // One share per category that is walked (volumes included), so the shares add up to 1.
    const auto [opened, showPercents] = JunkWalk::open(run, std::move(showPercent));
    for (qint64 i = 0; opened && i < opened->categoryCount(); ++i) {
        if (working.categoryInfo.at(i).type == CategoryKind::OtherDiskTrashBins) // hidden entries too, each whole
            JunkWalk::walkAsync(dispatch, opened, i, JunkWalk::keysWithPath(),
                                FolderServices::SkipsPackageDescendants | FolderServices::SkipsSubdirectoryDescendants,
                                progress, showPercents, &TrashBinService::otherDiskTrashBinFilter);
        else // every trashed item, dot-named ones too
            JunkWalk::walkAsync(dispatch, opened, i, JunkWalk::keysWithPath(),
                                JunkWalk::kOneLevel & ~FolderServices::SkipsHiddenFiles, progress, showPercents,
                                &JunkWalk::acceptAll);
    }
}

bool TrashBinService::otherDiskTrashBinFilter(const URLResourceValues &, DirectoryEnumerator *enumerator)
{
    return enumerator && enumerator->level() == 1;
}
