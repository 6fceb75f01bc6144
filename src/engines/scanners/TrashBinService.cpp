#include "engines/scanners/TrashBinService.h"

#include "core/FolderInfo.h"
#include "engines/scanners/JunkWalk.h"
#include "fs/DirectoryReader.h"
#include "fs/LinkFreePath.h"
#include "fs/URLResourceValues.h"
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

// A volume's trash folder may be walked when, for the shared ".Trash", that
// folder has the sticky bit the trash rules ask of it. A folder that is not
// there is simply empty. One that is a symbolic link, or lies below one
// (anyone may put one on a stick, pointing at the home folder), the walk
// leaves and tells, as it does every category's root.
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
        if (::lstat(Service::encodeFileName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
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

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// The "info" folder beside a real trash's "files" folder.
QString infoBeside(const QString &files)
{
    return folderOf(files) + QStringLiteral("/info");
}

const QLatin1String kTrashInfo(".trashinfo");

// In a real trash's "info" folder (one of `infos`) only a description whose
// entry is gone is an item: a clean stopped between an entry and its
// description leaves one, and nothing else would ever take it. Elsewhere
// `filter` decides.
FolderServices::Filter withLoneTrashInfos(QSet<QString> infos, FolderServices::Filter filter)
{
    return [infos = std::move(infos), filter = std::move(filter)](const URLResourceValues &values,
                                                                  DirectoryEnumerator *enumerator) {
        const QString path = withoutFinalSlash(values.itemPath());
        const QString folder = folderOf(path);
        if (!infos.contains(folder))
            return filter(values, enumerator);
        const QString name = path.mid(folder.size() + 1);
        if (!S_ISREG(values.entry().st.mode) || !name.endsWith(kTrashInfo) || name.size() == kTrashInfo.size())
            return false;
        const QString entry = folderOf(folder) + QStringLiteral("/files/") + name.chopped(kTrashInfo.size());
        return LinkFreePath::isAbsent(Service::encodeFileName(entry));
    };
}

// Marks the records lying directly in one of `trashes` (the "files" folders
// of real trashes) as trash entries: their .trashinfo goes with them; and
// those in the "info" folder beside one as descriptions whose entry is gone.
void markTrashEntries(QList<CategoryInfo> &categories, const QSet<QString> &trashes)
{
    QSet<QString> infos;
    for (const QString &trash : trashes)
        infos.insert(infoBeside(trash));
    for (CategoryInfo &category : categories) {
        for (const DetailInfoRef &record : std::as_const(category.details)) {
            const QString folder = folderOf(withoutFinalSlash(Service::handleURLToString(record->url)));
            record->trashEntry = trashes.contains(folder);
            record->trashInfoAlone = infos.contains(folder);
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

    // Beside each real trash's entries, its descriptions: those whose entry
    // is gone are listed too.
    QSet<QString> infos;
    for (CategoryURL &roots : working.categoryURL) {
        const QList<urlInfo> given = roots.url;
        for (const urlInfo &root : given) {
            const QString files = withoutFinalSlash(Service::handleURLToString(root.url));
            if (realTrashes.contains(files) && !infos.contains(infoBeside(files))) {
                infos.insert(infoBeside(files));
                roots.url.append(urlInfo(0, folderURL(infoBeside(files)), QStringLiteral("Folder")));
            }
        }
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
                                progress, showPercents,
                                withLoneTrashInfos(infos, &TrashBinService::otherDiskTrashBinFilter));
        else // every trashed item, dot-named ones too
            JunkWalk::walkAsync(dispatch, opened, i, JunkWalk::keysWithPath(),
                                JunkWalk::kOneLevel & ~FolderServices::SkipsHiddenFiles, progress, showPercents,
                                withLoneTrashInfos(infos, &JunkWalk::acceptAll));
    }
}

bool TrashBinService::otherDiskTrashBinFilter(const URLResourceValues &, DirectoryEnumerator *enumerator)
{
    return enumerator && enumerator->level() == 1;
}
