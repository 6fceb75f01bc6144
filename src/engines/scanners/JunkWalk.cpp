/*
 * Shared steps for scanners that walk the root folders of a feature's categories. A scanner calls
 * begin, then open to get a run and a scaled share callback, then walkAsync or walk for a
 * category. The walk merges what it found under the roots into one list and one set of totals and
 * hands them to the run, while a category without roots takes the completeEmpty path instead. The
 * run is held by shared pointer, so queued work keeps it alive.
 */
#include "engines/scanners/JunkWalk.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"

const URLResourceKeys &JunkWalk::keys()
{
    static const URLResourceKeys set{URLResourceKey::LocalizedName, URLResourceKey::FileSize,
                                     URLResourceKey::EffectiveIcon, URLResourceKey::IsRegularFile,
                                     URLResourceKey::IsDirectory,   URLResourceKey::IsPackage,
                                     URLResourceKey::IsHidden};
    return set;
}

const URLResourceKeys &JunkWalk::keysWithPath()
{
    static const URLResourceKeys set = [] {
        URLResourceKeys k = keys();
        k.insert(URLResourceKey::Path);
        return k;
    }();
    return set;
}

QList<QUrl> JunkWalk::roots(const CategoryURL &category)
{
    QList<QUrl> urls;
    urls.reserve(category.url.size());
    for (const urlInfo &root : category.url)
        urls.append(root.url);
    return urls;
}

ScanShowPercent JunkWalk::scaled(ScanShowPercent showPercent, float divisor)
{
    // With a divisor of 4, a category that reports 1.0 adds 0.25 to the whole. The callback is
    // tested on each call, so an empty one may be passed in.
    return [showPercent = std::move(showPercent), divisor](float x) {
        if (showPercent)
            showPercent(x / divisor);
    };
}

bool JunkWalk::begin(const FeatureInfo &featureInfo, const QString &version, bool hasRegular,
                     ScanSingleDone &singleDone, ScanDone &done)
{
    Service::ScanStatus::setValue(featureInfo.finder, Service::ScanState::start);
    // The two completion callbacks come in by reference and are moved from only on the refusing
    // path below. After true the caller still owns them and passes them on to open.
    if (version == QLatin1String("pro") || (hasRegular && version == QLatin1String("regular")))
        return true;
    ScanRun::create(featureInfo, std::move(singleDone), std::move(done))->finishEmpty();
    return false;
}

JunkWalk::Opened JunkWalk::open(const FeatureInfo &featureInfo, ScanSingleDone singleDone, ScanDone done,
                                ScanShowPercent showPercent)
{
    return open(ScanRun::create(featureInfo, std::move(singleDone), std::move(done)), std::move(showPercent));
}

JunkWalk::Opened JunkWalk::open(std::shared_ptr<ScanRun> run, ScanShowPercent showPercent)
{
    // Read before the run is moved into the result. Zero must leave early, since the count becomes
    // the divisor of the shares; the caller has to test the returned run for null.
    const qint64 count = run->categoryCount();
    if (count == 0) {
        run->finishEmpty();
        return {};
    }
    return {std::move(run), scaled(std::move(showPercent), float(count))};
}

void JunkWalk::walkAsync(const DispatchQueueRef &dispatch, const std::shared_ptr<ScanRun> &run, qint64 ci,
                         const URLResourceKeys &keys, FolderServices::EnumerationOptions options,
                         const ScanProgress &progress, const ScanShowPercent &showPercents,
                         const FolderServices::Filter &filter)
{
    // Captures by value: the reference parameters belong to the caller and may be gone when the
    // queue gets to this item. The index must be valid for categoryInfo, whereas a missing
    // categoryURL entry yields no roots and so an empty completion.
    dispatch->async([=] {
        const FeatureInfo &feature = run->feature();
        walk(run, ci, roots(feature.categoryURL.value(ci)), feature.categoryInfo.at(ci).state, keys, options, progress,
             showPercents, filter);
    });
}

void JunkWalk::walk(const std::shared_ptr<ScanRun> &run, qint64 ci, const QList<QUrl> &roots, int state,
                    const URLResourceKeys &keys, FolderServices::EnumerationOptions options,
                    const ScanProgress &progress, const ScanShowPercent &showPercents,
                    const FolderServices::Filter &filter)
{
    if (roots.isEmpty()) {
        completeEmpty(run, ci, showPercents);
        return;
    }
    // The callback captures this frame by reference, so it relies on the walker answering before
    // it returns.
    FolderServices::urlsInfoList(
        roots, state, keys, options, run->feature().finder, progress, showPercents, filter,
        [&](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
            auto [list, totals] = mergeRoots(roots, details, info);
            run->dones(ci, std::move(list), std::move(totals));
        });
}

void JunkWalk::completeEmpty(const std::shared_ptr<ScanRun> &run, qint64 ci, const ScanShowPercent &showPercents)
{
    // Posted, like a walker's share, so it reaches the main queue before the completion.
    postShare(showPercents, 1.0f);
    run->dones(ci, {}, emptyTotals());
}

QList<URLResourceValues> JunkWalk::listing(const QUrl &folder, const URLResourceKeys &keys, qint64 scanID)
{
    QList<URLResourceValues> entries;
    // Used for its side effect: it stores a copy of each entry and then answers false, so the
    // walker keeps no records of its own. That is why the completion callback below has nothing to
    // do.
    const FolderServices::Filter collect = [&](const URLResourceValues &v, DirectoryEnumerator *enumerator) {
        if (enumerator) { // a root that is a file has no entries
            URLResourceValues kept = v;
            kept.detach();
            entries.append(kept);
        }
        return false;
    };
    FolderServices::urlInfo(folder, 0, keys, kOneLevel, scanID, {}, collect, {},
                            [](const FolderRef &, const QList<DetailInfoRef> &) {});
    return entries;
}

QString JunkWalk::fileName(QString path)
{
    // "/a/b/" loses its final slash and gives "b". The length test keeps "/" from being chopped
    // away, and its name comes out empty. Without any slash lastIndexOf gives -1, so the whole
    // text is returned.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void JunkWalk::postProgress(const ScanProgress &progress, const QString &path, qint64 size)
{
    if (progress)
        DispatchQueue::main()->async([progress, path, size] { progress(path, size); });
}

void JunkWalk::postShare(const ScanShowPercent &showPercent, float share)
{
    if (showPercent)
        DispatchQueue::main()->async([showPercent, share] { showPercent(share); });
}
