#include "engines/scanners/TrashBinService.h"

#include "engines/scanners/JunkWalk.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QFileInfo>

#include <mutex>

#include <unistd.h>

namespace {

std::mutex g_imageMutex;
QString g_image = QStringLiteral("SystemTrash");

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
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
    ScanRun::create(featureInfo, {}, [featureInfo, done](const ScanResults &) {
        if (done)
            done(featureInfo, 0);
    }, false)->finishEmpty();
}

void TrashBinService::scanProTrashBin(const FeatureInfo &featureInfo, ScanProgress progress,
                                      ScanShowPercent showPercent, ScanSingleDone, TrashDone done,
                                      const DispatchQueueRef &dispatch)
{
    FeatureInfo working = featureInfo;
    const QString image = defaultTrashBinImage();
    for (const VolumeTrash &volume : getUSBInfo()) {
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

    const auto run = ScanRun::create(working, {}, [working, done](const ScanResults &results) {
        FeatureInfo filled = working;
        qint64 total = 0;
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (it.key() < 0 || it.key() >= filled.categoryInfo.size())
                continue;
            CategoryInfo &category = filled.categoryInfo[it.key()];
            const auto &[list, totals] = it.value();
            category.details = list;
            category.size = totals ? totals->fileSize + totals->folderSize : 0;
            total += category.size;
        }
        if (done)
            done(filled, total);
    }, false);

    // One share per category that is walked (volumes included), so the shares add up to 1.
    const auto [opened, showPercents] = JunkWalk::open(run, std::move(showPercent));
    for (qint64 i = 0; opened && i < opened->categoryCount(); ++i) {
        if (working.categoryInfo.at(i).type == CategoryKind::OtherDiskTrashBins) // hidden entries too, each whole
            JunkWalk::walkAsync(dispatch, opened, i, JunkWalk::keysWithPath(),
                                FolderServices::SkipsPackageDescendants | FolderServices::SkipsSubdirectoryDescendants,
                                progress, showPercents, &TrashBinService::otherDiskTrashBinFilter);
        else
            JunkWalk::walkAsync(dispatch, opened, i, JunkWalk::keysWithPath(), JunkWalk::kOneLevel, progress,
                                showPercents, &JunkWalk::acceptAll);
    }
}

bool TrashBinService::otherDiskTrashBinFilter(const URLResourceValues &, DirectoryEnumerator *enumerator)
{
    return enumerator && enumerator->level() == 1;
}
