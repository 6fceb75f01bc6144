#include "engines/similar/SimilarService.h"

#include "platform/Paths.h"

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>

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
    // Everything the queries share lives here and is touched only on the
    // serial queue, one query at a time.
    struct Run
    {
        PictureTable data;
        RecordTable detailData;
        std::shared_ptr<BKTreeService> tree;
        GroupTable groups;
    };
    auto run = std::make_shared<Run>(Run{std::move(data), std::move(detailData), std::move(bkTree), {}});

    const DispatchQueueRef queue = DispatchQueue::create(QStringLiteral("Similar-AnalyzingData-Serial-Queue1"),
                                                         DispatchQueue::Attribute::Serial, DispatchQoS::Default);
    DispatchGroup group; // its items hold its state, so it may go out of scope

    QStringList paths = run->data.keys();
    std::sort(paths.begin(), paths.end());
    for (const QString &path : paths) {
        queue->async(group, [run, path] {
            NameSet results;
            if (BKTreeService::Node *root = run->tree ? run->tree->root() : nullptr)
                root->query(run->data.value(path), path, threshold(), results);
            if (results.size() > 1)
                run->groups.append(results.values());
        });
    }
    group.notify(queue, [run, featureInfo, progress = std::move(progress),
                          showPercent = std::move(showPercent), singleDone = std::move(singleDone),
                          done = std::move(done), dispatch]() mutable {
        // The tree and the hashes are not needed past this point.
        run->tree.reset();
        run->data.clear();
        dispatch->async([run, featureInfo, progress, showPercent, singleDone, done, dispatch] {
            organizeData(run->groups, run->detailData, featureInfo, progress, showPercent, singleDone, done,
                         dispatch);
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
        result.categoryURL.append(CategoryURL(result.categoryURL.size(),
                                              {urlInfo(0, QUrl::fromLocalFile(QStringLiteral("!?")), QString())},
                                              QString()));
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
        category.finder = kept.size();
        for (qsizetype j = 0; j < category.details.size(); ++j) {
            category.details[j]->findex = j;
            category.details[j]->hashValue = j;
        }
        kept.append(std::move(category));
    }
    return kept;
}
