#include "engines/scanners/SystemJunkService.h"

#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/LocalizationServices.h"
#include "fs/FileManager.h"

namespace {

// The system-cache category: two walks in turn on this work item, merged in
// order (the other roots' records first, then those of the "SystemCache" roots).
void scanSystemCache(const std::shared_ptr<ScanRun> &run, qint64 ci, const ScanProgress &progress,
                     const ScanShowPercent &showPercents)
{
    const FeatureInfo &feature = run->feature();
    const int state = feature.categoryInfo.at(ci).state;
    QList<QUrl> others, caches;
    for (const urlInfo &root : feature.categoryURL.at(ci).url)
        (root.type == SystemJunkService::systemCacheType ? caches : others).append(root.url);

    // Each walk is half of the category's share, so a scan's shares add up to 1.
    const ScanShowPercent half = JunkWalk::scaled(showPercents, 2.0f);
    QList<DetailInfoRef> records;
    const FolderRef sums = JunkWalk::emptyTotals();
    int finished = 0;
    const auto merged = [&](const QList<QUrl> &roots, const FolderServices::RecordsByRoot &details,
                            const FolderServices::TotalsByRoot &info) {
        const auto [list, totals] = mergeRoots(roots, details, info);
        records += list;
        sums->fileSize += totals->fileSize;
        sums->fileNumber += totals->fileNumber;
        sums->folderSize += totals->folderSize;
        sums->folderNumber += totals->folderNumber;
        for (qsizetype p = 0; p < records.size(); ++p)
            records[p]->findex = p;
        finished += 1;
    };
    const auto walkHalf = [&](const QList<QUrl> &roots, FolderServices::EnumerationOptions options,
                              const FolderServices::Filter &filter) {
        if (roots.isEmpty()) {
            // The walker makes no call for no roots: this half is done, empty.
            JunkWalk::postShare(half, 1.0f);
            merged(roots, {}, {});
            return;
        }
        FolderServices::urlsInfoList(roots, state, JunkWalk::keys(), options, feature.finder, progress, half, filter,
                                     [&](const FolderServices::RecordsByRoot &details,
                                         const FolderServices::TotalsByRoot &info) { merged(roots, details, info); });
    };
    walkHalf(others, JunkWalk::kOneLevel, &JunkWalk::acceptAll);
    walkHalf(caches, FolderServices::SkipsHiddenFiles, &SystemJunkService::systemCacheFilter);
    if (finished == 2)
        run->dones(ci, records, sums);
}

} // namespace

void SystemJunkService::scanSystemJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                       ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                       const DispatchQueueRef &dispatch)
{
    if (!JunkWalk::begin(featureInfo, version, true, singleDone, done))
        return;
    if (version == QLatin1String("pro"))
        scanProSystemJunk(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                          std::move(done), dispatch);
    else
        scanRegularSystemJunk(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                              std::move(done), dispatch);
}

void SystemJunkService::scanProSystemJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                          ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                          const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] = JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    if (!run)
        return;
    for (qint64 i = 0; i < run->categoryCount(); ++i) {
        const CategoryInfo &category = featureInfo.categoryInfo.at(i);
        const QList<QUrl> roots = JunkWalk::roots(featureInfo.categoryURL.value(i));
        if (category.type == CategoryKind::Localization) {
            if (roots.isEmpty()) {
                JunkWalk::completeEmpty(run, i, showPercents);
                continue;
            }
            // In place: the categories after it are scheduled when it returns.
            const QUrl root = roots.first();
            LocalizationServices::getLanguagesInfoList(
                root, 0, JunkWalk::keys(), featureInfo.finder, progress, showPercents,
                [run, i, root](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
                    auto [list, totals] = mergeRoots({root}, details, info);
                    run->dones(i, std::move(list), std::move(totals));
                },
                dispatch);
        } else if (category.type == CategoryKind::SystemCache) {
            dispatch->async([run, i, progress, showPercents] { scanSystemCache(run, i, progress, showPercents); });
        } else {
            JunkWalk::walkAsync(dispatch, run, i, JunkWalk::keys(), JunkWalk::kOneLevel, progress, showPercents,
                                &JunkWalk::acceptAll);
        }
    }
}

void SystemJunkService::scanRegularSystemJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                              ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                              const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] = JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    for (qint64 i = 0; run && i < run->categoryCount(); ++i)
        JunkWalk::walkAsync(dispatch, run, i, JunkWalk::keysWithPath(), JunkWalk::kOneLevel, progress, showPercents,
                            &SystemJunkService::deletableFilter);
}

bool SystemJunkService::systemCacheFilter(const URLResourceValues &values, DirectoryEnumerator *enumerator)
{
    const bool folder = values.isDirectory().value_or(false);
    if (!folder)
        return true;
    if (enumerator && enumerator->level() > 3) {
        enumerator->skipDescendants();
        return true;
    }
    return false;
}

bool SystemJunkService::deletableFilter(const URLResourceValues &values, DirectoryEnumerator *)
{
    // The path value is already a plain path: decoding it again would test
    // another file ("a%41" as "aA") or none ("100%.log").
    return FileManager::isDeletableFileAtPath(values.path().value_or(QString()));
}
