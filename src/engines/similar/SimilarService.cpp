#include "engines/similar/SimilarService.h"

#include "engines/similar/PictureHasher.h"
#include "fs/FileManager.h"
#include "fs/FolderServices.h"
#include "platform/Paths.h"

#include "fs/DirectoryReader.h"

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

#include <sys/stat.h>

namespace {

std::atomic<int> g_threshold{SimilarService::defaultThreshold};

std::mutex g_pathMutex;
std::optional<QString> g_path; // guarded by g_pathMutex; unset: the Pictures folder

// The last component as a path names it: trailing slashes do not count.
QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool containsAny(const QString &text, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return text.contains(w); });
}

// A group is titled after its first picture's file name without extension.
QString groupTitle(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// What the walk reads of every item.
URLResourceKeys scanKeys()
{
    return {URLResourceKey::LocalizedName, URLResourceKey::FileSize,    URLResourceKey::EffectiveIcon,
            URLResourceKey::IsRegularFile, URLResourceKey::IsDirectory, URLResourceKey::IsPackage,
            URLResourceKey::IsHidden,      URLResourceKey::Path,        URLResourceKey::LocalizedTypeDescription};
}

// The visible entries directly inside the root, as the folder lists them;
// none when the root is missing or cannot be read. A symbolic link is left
// out: the walk would follow it out of the chosen folder.
QList<QUrl> topLevelEntries(const QString &root)
{
    return FolderServices::rootEntries(root);
}

// The key of a picture in the tables and the tree.
QString pictureKey(const QString &path)
{
    return Service::localFilePath(QUrl::fromLocalFile(path));
}

// One scan, from the walk to the hand-over; touched only by the scan's work item.
struct ScanRun {
    FeatureInfo feature;
    bool regular = false;
    SimilarService::Progress progress;
    SimilarService::ShowPercent showPercent;
    SimilarService::SingleDone singleDone;
    SimilarService::Done done;
    DispatchQueueRef dispatch;

    std::shared_ptr<BKTreeService> tree = std::make_shared<BKTreeService>();
    SimilarService::PictureTable pictures;
    SimilarService::ColourTable colours;
    QList<QUrl> entries;
    QHash<QUrl, QList<DetailInfoRef>> recordsByEntry;
};

void handOver(const std::shared_ptr<ScanRun> &run)
{
    run->dispatch->async([run] {
        SimilarService::RecordTable records;
        for (const QList<DetailInfoRef> &list : std::as_const(run->recordsByEntry))
            for (const DetailInfoRef &record : list)
                records.insert(Service::localFilePath(record->url), record);
        SimilarService::analyzingData(std::move(run->pictures), std::move(run->colours), std::move(records),
                                      std::move(run->tree), run->feature, run->progress, run->showPercent,
                                      run->singleDone, run->done, run->dispatch);
    });
}

// Walks the entries one after the other on the scan's worker. Pictures are
// hashed on the hasher's pool while the walk goes on, and put into the tree
// in walk order, so the groups are those of a one-by-one scan.
void walk(const std::shared_ptr<ScanRun> &run)
{
    ScanRun &r = *run;
    PictureHasher hasher([&r](const QString &key, const HashTerm &hash, const PictureColours &colours) {
        r.pictures.insert(key, hash); // a picture met twice keeps its last hash
        r.colours.insert(key, colours);
        r.tree->put(hash, key);
    });
    // Only regular files, each file once: a link or a second name of a
    // picture grouped with it would be offered as a copy, and deleting the
    // original while keeping the link loses the picture.
    std::unordered_set<fsinternal::LinkKey, fsinternal::LinkKeyHash> seen;
    const FolderServices::Filter filter = [&r, &hasher, &seen](const URLResourceValues &values, DirectoryEnumerator *) {
        const std::optional<QString> path = values.path();
        if (!path || !SimilarService::checkIsBackPicture(path) || !SimilarService::checkIsPicture(path))
            return false;
        if (!values.isRegularFile().value_or(false))
            return false;
        if (r.regular && !FileManager::isDeletableFileAtPath(*path)) // a plain path, not decoded again
            return false;
        if (!seen.insert(fsinternal::LinkKey{values.entry().st.dev, values.entry().st.ino}).second)
            return false;
        hasher.add(pictureKey(*path));
        return true;
    };
    const float count = float(r.entries.size());
    const FolderServices::ShowPercent share = [showPercent = r.showPercent, count](float fraction) {
        if (showPercent)
            showPercent(fraction / count);
    };
    const URLResourceKeys keys = scanKeys();
    for (const QUrl &entry : std::as_const(r.entries)) {
        FolderServices::urlsInfoList(
            {entry}, 0, keys, FolderServices::SkipsHiddenFiles | FolderServices::RootNamedByUser, r.feature.finder,
            r.progress, share, filter,
            [&](const FolderServices::RecordsByRoot &records, const FolderServices::TotalsByRoot &) {
                for (auto it = records.cbegin(); it != records.cend(); ++it)
                    r.recordsByEntry.insert(it.key(), it.value());
                if (r.singleDone)
                    r.singleDone(-1, 0);
            },
            r.dispatch);
    }
    // The last entry is done: every picture must be in the tree before the queries.
    hasher.finish();
    handOver(run);
}

void scanFolder(const QString &root, bool regular, const FeatureInfo &featureInfo, SimilarService::Progress progress,
                SimilarService::ShowPercent showPercent, SimilarService::SingleDone singleDone,
                SimilarService::Done done, const DispatchQueueRef &dispatch)
{
    auto run = std::make_shared<ScanRun>();
    run->feature = featureInfo;
    run->regular = regular;
    run->progress = std::move(progress);
    run->showPercent = std::move(showPercent);
    run->singleDone = std::move(singleDone);
    run->done = std::move(done);
    run->dispatch = dispatch;
    if (run->showPercent)
        run->showPercent(0);
    dispatch->async([run, root] {
        run->entries = topLevelEntries(root);
        if (run->entries.isEmpty())
            handOver(run);
        else
            walk(run);
    });
}

} // namespace

const QStringList SimilarService::white_list = {
    QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".jpeg"),
    QStringLiteral(".jpg"), QStringLiteral(".PNG"),  QStringLiteral(".png"),
};
const QStringList SimilarService::black_list = {QStringLiteral("_thumb_"), QStringLiteral("_mini_")};

QString SimilarService::path()
{
    {
        std::lock_guard lock(g_pathMutex);
        if (g_path)
            return *g_path;
    }
    return Paths::current().path(Paths::Location::Pictures);
}

void SimilarService::setPath(const QString &path)
{
    std::lock_guard lock(g_pathMutex);
    g_path = path;
}

void SimilarService::resetPathForTesting()
{
    std::lock_guard lock(g_pathMutex);
    g_path.reset();
}

QString SimilarService::regularPath()
{
    return Paths::current().path(Paths::Location::Desktop);
}

int SimilarService::threshold()
{
    return g_threshold.load();
}

void SimilarService::setThreshold(int threshold)
{
    g_threshold.store(threshold);
}

void SimilarService::scanSimilar(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                                 ShowPercent showPercent, SingleDone singleDone, Done done,
                                 const DispatchQueueRef &dispatch)
{
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    if (version == QLatin1String("pro"))
        scanProSimilar(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone), std::move(done),
                       dispatch);
    else if (version == QLatin1String("regular"))
        scanRegularSimilar(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                           std::move(done), dispatch);
}

void SimilarService::scanProSimilar(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                    SingleDone singleDone, Done done, const DispatchQueueRef &dispatch)
{
    scanFolder(path(), false, featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
               std::move(done), dispatch);
}

void SimilarService::scanRegularSimilar(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                        SingleDone singleDone, Done done, const DispatchQueueRef &dispatch)
{
    scanFolder(regularPath(), true, featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
               std::move(done), dispatch);
}

bool SimilarService::checkIsBackPicture(const std::optional<QString> &filePath)
{
    return !filePath || !containsAny(lastPathComponent(*filePath), black_list);
}

bool SimilarService::checkIsPicture(const std::optional<QString> &filePath)
{
    return filePath && containsAny(lastPathComponent(*filePath), white_list);
}

void SimilarService::analyzingData(PictureTable data, RecordTable detailData, std::shared_ptr<BKTreeService> bkTree,
                                   const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                   SingleDone singleDone, Done done, const DispatchQueueRef &dispatch)
{
    analyzingData(std::move(data), {}, std::move(detailData), std::move(bkTree), featureInfo, std::move(progress),
                  std::move(showPercent), std::move(singleDone), std::move(done), dispatch);
}

void SimilarService::analyzingData(PictureTable data, ColourTable colours, RecordTable detailData,
                                   std::shared_ptr<BKTreeService> bkTree, const FeatureInfo &featureInfo,
                                   Progress progress, ShowPercent showPercent, SingleDone singleDone, Done done,
                                   const DispatchQueueRef &dispatch)
{
    // Everything the queries share lives here and is touched only on the
    // serial queue, one query at a time.
    struct Run {
        PictureTable data;
        ColourTable colours;
        RecordTable detailData;
        std::shared_ptr<BKTreeService> tree;
        GroupTable groups;
    };
    auto run =
        std::make_shared<Run>(Run{std::move(data), std::move(colours), std::move(detailData), std::move(bkTree), {}});

    const DispatchQueueRef queue = DispatchQueue::create(QStringLiteral("Similar-AnalyzingData-Serial-Queue1"),
                                                         DispatchQueue::Attribute::Serial, DispatchQoS::Default);
    DispatchGroup group; // its items hold its state, so it may go out of scope

    QStringList paths = run->data.keys();
    std::sort(paths.begin(), paths.end());
    for (const QString &path : paths) {
        queue->async(group, [run, path] {
            NameSet results;
            // A hash of 64 values matches some other picture by chance more
            // often the larger the collection: each match is held to the
            // asking picture's colours before it joins.
            const HashTerm hash = run->data.value(path);
            const PictureColours asking = run->colours.value(path);
            const int limit = threshold();
            // A faint step of a smooth picture flips in a copy saved again or
            // brightened, so the hashes of copies may lie further apart than
            // the threshold; the search goes as far as the asking picture's
            // faint steps could take it, and such a match holds only when its
            // clear steps stay within the threshold.
            const int reach = limit + asking.faintSteps(PictureHasher::kWidth);
            const PictureColours none;
            const BKTreeService::Accept alike = [&](const QString &name) {
                const auto found = run->colours.constFind(name);
                const PictureColours &theirs = found != run->colours.cend() ? *found : none;
                if (HashTerm::distance(run->data.value(name), hash) > limit) {
                    const std::optional<int> apart =
                        PictureColours::clearStepsApart(asking, theirs, PictureHasher::kWidth);
                    if (!apart || *apart > limit)
                        return false;
                }
                return PictureColours::alike(asking, theirs);
            };
            if (BKTreeService::Node *root = run->tree ? run->tree->root() : nullptr)
                root->query(hash, path, reach, results, alike);
            if (results.size() > 1)
                run->groups.append(results.values());
        });
    }
    group.notify(queue,
                 [run, featureInfo, progress = std::move(progress), showPercent = std::move(showPercent),
                  singleDone = std::move(singleDone), done = std::move(done), dispatch]() mutable {
                     // The tree and the hashes are not needed past this point.
                     run->tree.reset();
                     run->data.clear();
                     run->colours.clear();
                     dispatch->async([run, featureInfo, progress, showPercent, singleDone, done, dispatch] {
                         organizeData(run->groups, run->detailData, featureInfo, progress, showPercent, singleDone,
                                      done, dispatch);
                     });
                 });
}

void SimilarService::organizeData(const GroupTable &analysisResult, const RecordTable &detailData,
                                  const FeatureInfo &featureInfo, Progress, ShowPercent, SingleDone, Done done,
                                  const DispatchQueueRef &)
{
    FeatureInfo result = featureInfo;
    result.categoryInfo.clear();
    result.categoryURL.clear();
    qint64 total = 0;
    for (const QStringList &paths : analysisResult) {
        if (paths.isEmpty())
            continue;
        QList<DetailInfoRef> details;
        qint64 size = 0;
        for (const QString &path : paths) {
            const DetailInfoRef record = detailData.value(path);
            if (!record)
                continue; // hashed but not recorded (an empty file)
            details.append(record);
            size += record->size;
        }
        const qint64 finder = result.categoryInfo.size();
        result.categoryInfo.append(CategoryInfo(0, finder, groupTitle(paths.first()), QString(), std::nullopt, size,
                                                QString(), CategoryKind::Similar, details));
        result.categoryURL.append(CategoryURL(
            result.categoryURL.size(), {urlInfo(0, QUrl::fromLocalFile(QStringLiteral("!?")), QString())}, QString()));
        total += size;
    }
    DispatchQueue::main()->async([result = std::move(result), total, done = std::move(done)] {
        ScanStatus::setValue(result.finder, ScanState::end);
        if (done)
            done(result, total);
    });
}

QList<CategoryInfo> SimilarService::updateCateogry(QList<CategoryInfo> finshCategory)
{
    QList<CategoryInfo> kept;
    for (CategoryInfo &category : finshCategory) {
        if (category.details.size() <= 1)
            continue;
        // A group named after a picture that was deleted takes the name of
        // the first one left.
        const bool named = std::any_of(category.details.cbegin(), category.details.cend(), [&](const DetailInfoRef &d) {
            return groupTitle(Service::localFilePath(d->url)) == category.title;
        });
        if (!named)
            category.title = groupTitle(Service::localFilePath(category.details.first()->url));
        category.finder = kept.size();
        for (qsizetype j = 0; j < category.details.size(); ++j) {
            category.details[j]->findex = j;
            category.details[j]->hashValue = j;
        }
        kept.append(std::move(category));
    }
    return kept;
}
