/*
 * Gives each category of a scan the walk that suits it and hands the outcome to a shared ScanRun.
 * scanSystemJunk makes the opening check and picks a variant by the version text: the pro one
 * treats the language and system-cache categories specially, the regular one walks all categories
 * alike and keeps what can be deleted. The filters decide what becomes an item and, by skipping
 * descendants, also how deep a walk goes. A category has to reach the run's dones even when it
 * found nothing, since the run ends only after all of them are counted.
 */
#include "engines/scanners/SystemJunkService.h"

#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/LocalizationServices.h"
#include "fs/DirectoryReader.h"
#include "fs/FileManager.h"

#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace {

// The system-cache category: two walks in turn on this work item, merged in
// order (the other roots' records first, then those of the "SystemCache" roots).
void scanSystemCache(const std::shared_ptr<ScanRun> &run, qint64 ci, const ScanProgress &progress,
                     const ScanShowPercent &showPercents)
{
    const FeatureInfo &feature = run->feature();
    const int state = feature.categoryInfo.at(ci).state;
    QList<QUrl> others, caches;
    // Splits the roots by type, keeping their given order within each group.
    for (const urlInfo &root : feature.categoryURL.at(ci).url)
        (root.type == SystemJunkService::systemCacheType ? caches : others).append(root.url);

    // Each walk is half of the category's share, so a scan's shares add up to 1.
    const ScanShowPercent half = JunkWalk::scaled(showPercents, 2.0f);
    QList<DetailInfoRef> records;
    const FolderRef sums = JunkWalk::emptyTotals();
    int finished = 0;
    // Called once per half. It captures locals by reference, so the walks below have to deliver
    // before this function returns.
    const auto merged = [&](const QList<QUrl> &roots, const FolderServices::RecordsByRoot &details,
                            const FolderServices::TotalsByRoot &info) {
        const auto [list, totals] = mergeRoots(roots, details, info);
        records += list;
        sums->add(*totals);
        // mergeRoots numbers each half from 0, so the joined list is numbered again: after 4
        // records from the first half, 3 from the second become 4, 5 and 6.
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
    // Subdirectories are not skipped by the options here; systemCacheFilter limits the depth
    // instead.
    walkHalf(caches, FolderServices::SkipsHiddenFiles, &SystemJunkService::systemCacheFilter);
    // A walk that returns without its callback leaves the count below 2; then no partial result is
    // stored and the category is not counted as finished.
    if (finished == 2)
        run->dones(ci, records, sums);
}

// A plain category: the direct, visible items of its roots, except below
// roots of rotated logs, which are searched through.
void walkCategory(const DispatchQueueRef &dispatch, const std::shared_ptr<ScanRun> &run, qint64 ci,
                  const URLResourceKeys &keys, const ScanProgress &progress, const ScanShowPercent &showPercents,
                  const FolderServices::Filter &filter)
{
    const QStringList rotated = SystemJunkService::rotatedLogRoots(run->feature().categoryURL.value(ci));
    if (rotated.isEmpty()) {
        JunkWalk::walkAsync(dispatch, run, ci, keys, JunkWalk::kOneLevel, progress, showPercents, filter);
        return;
    }
    // Clearing the flag opens subdirectories for all roots of the category, including ordinary
    // ones, so the wrapped filter has to restore the one-level rule for those.
    JunkWalk::walkAsync(dispatch, run, ci, keys, JunkWalk::kOneLevel & ~FolderServices::SkipsSubdirectoryDescendants,
                        progress, showPercents, SystemJunkService::withRotatedLogs(rotated, filter));
}

} // namespace

// The callbacks are passed to the opening check without being moved, because the chosen variant
// still needs them afterwards. Any version text other than "pro" takes the regular path.
void SystemJunkService::scanSystemJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                       ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                       const DispatchQueueRef &dispatch)
{
    // A root that is a link, or lies below one, the walk leaves and tells.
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
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    if (!run)
        return;
    for (qint64 i = 0; i < run->categoryCount(); ++i) {
        const CategoryInfo &category = featureInfo.categoryInfo.at(i);
        const QList<QUrl> roots = JunkWalk::roots(featureInfo.categoryURL.value(i));
        if (category.type == CategoryKind::Localization) {
            // Completed explicitly, because a category that never reports would keep the run's
            // count from reaching its total.
            if (roots.isEmpty()) {
                JunkWalk::completeEmpty(run, i, showPercents);
                continue;
            }
            // In place: the categories after it are scheduled when it returns.
            const QUrl root = roots.first();
            // The category has a single walk, so it receives the unscaled share function and its
            // one call of 1.0 covers the whole category.
            LocalizationServices::getLanguagesInfoList(
                root, 0, JunkWalk::keys(), featureInfo.finder, progress, showPercents,
                [run, i, root](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
                    // Both maps are keyed by the URL given to the walk, so the lookup must use the
                    // same `root`.
                    auto [list, totals] = mergeRoots({root}, details, info);
                    run->dones(i, std::move(list), std::move(totals));
                },
                dispatch);
        } else if (category.type == CategoryKind::SystemCache) {
            // Runs as one work item that does both walks in turn; the copied `run` keeps the
            // shared state alive until then.
            dispatch->async([run, i, progress, showPercents] { scanSystemCache(run, i, progress, showPercents); });
        } else {
            walkCategory(dispatch, run, i, JunkWalk::keys(), progress, showPercents, &JunkWalk::acceptAll);
        }
    }
}

void SystemJunkService::scanRegularSystemJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                              ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                              const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    // A null run ends the loop before its first step. The keys include the path because
    // deletableFilter reads it.
    for (qint64 i = 0; run && i < run->categoryCount(); ++i)
        walkCategory(dispatch, run, i, JunkWalk::keysWithPath(), progress, showPercents,
                     &SystemJunkService::deletableFilter);
}

bool SystemJunkService::isRotatedLogName(const QString &name)
{
    // The leading dot in the pattern demands a character before the suffix, so a file named just
    // ".gz" or ".1" does not match. Other compression endings count only after a number:
    // "app.log.3.zst" matches, "app.log.zst" does not.
    static const QRegularExpression rotated(QStringLiteral(R"(.\.(\d+(\.(gz|xz|bz2|zst))?|gz|old)$)"));
    return rotated.match(name).hasMatch();
}

QStringList SystemJunkService::rotatedLogRoots(const CategoryURL &roots)
{
    QStringList paths;
    for (const urlInfo &root : roots.url) {
        if (root.type != rotatedLogsType)
            continue;
        QString path = handleURLToString(root.url);
        // An empty path would turn into "/" below and make every absolute path count as lying
        // under a rotated-log root.
        if (path.isEmpty())
            continue;
        // The closing slash keeps the prefix test to whole folder names: "/var/log/" matches
        // "/var/log/a.1" but not "/var/log2/a.1".
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        paths.append(path);
    }
    return paths;
}

// The returned filter owns its copies of the roots and the inner filter, so it can outlive this
// call.
FolderServices::Filter SystemJunkService::withRotatedLogs(QStringList rotatedRoots, FolderServices::Filter filter)
{
    return [rotatedRoots = std::move(rotatedRoots), filter = std::move(filter)](const URLResourceValues &values,
                                                                                DirectoryEnumerator *enumerator) {
        const QString path = values.itemPath();
        const bool rotatedRoot = std::any_of(rotatedRoots.begin(), rotatedRoots.end(),
                                             [&](const QString &root) { return path.startsWith(root); });
        if (!rotatedRoot) {
            // The one-level rule: a folder is an item, measured whole.
            if (enumerator && values.isDirectoryEntry())
                enumerator->skipDescendants();
            // Reached by files and folders alike; the descent has already been stopped, so a
            // folder the inner filter refuses is not searched either.
            return filter(values, enumerator);
        }
        if (values.isDirectoryEntry())
            return false; // entered; its files are judged one by one
        // The type and name tests come first, so the inner filter is asked only about regular
        // files with a rotated name.
        return S_ISREG(values.entry().st.mode) && isRotatedLogName(JunkWalk::fileName(path))
            && filter(values, enumerator);
    };
}

bool SystemJunkService::systemCacheFilter(const URLResourceValues &values, DirectoryEnumerator *enumerator)
{
    const bool folder = values.isDirectory().value_or(false);
    if (!folder)
        return true;
    // A folder at level 4 becomes one item and is not entered; one at level 3 falls through to the
    // final return and is entered, its files being judged singly.
    if (enumerator && enumerator->level() > 3) {
        enumerator->skipDescendants();
        return true;
    }
    return false;
}

// Needs a walk that asked for the path value; without it the test is made on an empty string.
bool SystemJunkService::deletableFilter(const URLResourceValues &values, DirectoryEnumerator *)
{
    // The path value is already a plain path: decoding it again would test
    // another file ("a%41" as "aA") or none ("100%.log").
    return FileManager::isDeletableFileAtPath(values.path().value_or(QString()));
}
