// The collecting half of a duplicate scan: the top-level entries of the
// root, the walk with the candidate test, and the size table handed to the
// grouping.
#include "engines/duplicates/DuplicateService.h"

#include "core/SwitchLanguageService.h"

#include "fs/FileManager.h"
#include "fs/FolderServices.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <limits>
#include <atomic>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace {

// No icon and no kind text: most walked files end up in no set, and a
// type is looked up only for those that do (see orderedByPath).
const URLResourceKeys &duplicateKeys()
{
    static const URLResourceKeys keys{URLResourceKey::LocalizedName, URLResourceKey::FileSize,
                                      URLResourceKey::IsRegularFile, URLResourceKey::IsDirectory,
                                      URLResourceKey::IsPackage,     URLResourceKey::IsHidden,
                                      URLResourceKey::Path};
    return keys;
}

QString withoutFinalSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The root's direct contents, hidden items left out. A symbolic link is left
// out too: walking through it would reach, and offer to delete, files
// outside the chosen folder.
QList<QUrl> topLevelEntries(const QString &root)
{
    return FolderServices::rootEntries(root);
}

qint64 minimumBytes(qint64 kib)
{
    // Past this a minimum in bytes no longer fits: nothing is that large.
    if (kib > std::numeric_limits<qint64>::max() / 1024)
        return std::numeric_limits<qint64>::max();
    return kib * 1024;
}

// Pieces of a path split at "/", empty ones included, a folder's taken with
// its final "/".
qint64 pathLevel(const QString &path, bool isFolder)
{
    const QString text = isFolder ? withoutFinalSlash(path) + QLatin1Char('/') : path;
    return text.count(QLatin1Char('/')) + 1;
}

// One run's candidate test, with the settings read at its start.
struct CandidateTest {
    qint64 minimum = 0;
    bool regular = false;

    bool deletable(const std::optional<QString> &path) const
    {
        // Already a plain path: it is not decoded again.
        return FileManager::isDeletableFileAtPath(path.value_or(QString()));
    }

    bool operator()(const URLResourceValues &values, DirectoryEnumerator *enumerator) const
    {
        const std::optional<QString> path = values.path();
        const std::optional<bool> isFolder = values.isDirectory();
        if (path && isFolder.value_or(true)) {
            const QString name = QFileInfo(withoutFinalSlash(*path)).fileName();
            for (const QString &word : DuplicateService::Back_List()) {
                if (name.contains(word)) {
                    if (enumerator)
                        enumerator->skipDescendants();
                    return false;
                }
            }
        }
        if (isFolder.value_or(false)) {
            // A folder deeper than the rule allows is never measured: its size
            // could not change the answer. The walk measures it once, for
            // this test and its record.
            const bool deepEnough = enumerator && path && enumerator->level() <= pathLevel(*path, true) / 2;
            if (deepEnough && enumerator->folderSize() >= minimum)
                return !regular || deletable(path);
            if (enumerator)
                enumerator->skipDescendants();
            return false;
        }
        return values.fileSize().value_or(0) >= minimum && (!regular || deletable(path));
    }
};

struct ScanArguments {
    FeatureInfo featureInfo;
    DuplicateService::Progress progress;
    DuplicateService::ShowPercent showPercent;
    DuplicateService::SingleDone singleDone;
    DuplicateService::Done done;
    DispatchQueueRef dispatch;
};

// The hand-over: the size table, "Sorting Data", then the grouping.
void handOver(const std::shared_ptr<ScanArguments> &a, QHash<QUrl, QList<DetailInfoRef>> merged)
{
    a->dispatch->async([a, merged = std::move(merged)] {
        DuplicateService::SizeTable table;
        for (const QList<DetailInfoRef> &records : merged)
            for (const DetailInfoRef &r : records)
                table[r->size].append(r);
        if (a->progress)
            a->progress(SwitchLanguageService::getLocalString(QStringLiteral("Sorting Data")), 0);
        DuplicateService::analysisDataForDuplicate(std::move(table), a->featureInfo, a->progress, a->showPercent,
                                                   a->singleDone, a->done, a->dispatch);
    });
}

void scanRoot(const QString &root, bool regular, const FeatureInfo &featureInfo, DuplicateService::Progress progress,
              DuplicateService::ShowPercent showPercent, DuplicateService::SingleDone singleDone,
              DuplicateService::Done done, const DispatchQueueRef &dispatch)
{
    auto a = std::make_shared<ScanArguments>(ScanArguments{featureInfo, std::move(progress), std::move(showPercent),
                                                           std::move(singleDone), std::move(done), dispatch});
    CandidateTest test;
    test.minimum = minimumBytes(DuplicateService::limitSize());
    test.regular = regular;

    dispatch->async([a, root, test] {
        const QList<QUrl> entries = topLevelEntries(root);
        if (entries.isEmpty()) {
            handOver(a, {});
            return;
        }
        const qsizetype count = entries.size();
        const auto showDonePercent = [showPercent = a->showPercent, count](float value) {
            if (showPercent)
                showPercent(value / float(count));
        };
        const FolderServices::Filter filter = test;
        // The root's entries are walked side by side, one walk per
        // processor: each walk is mostly one thread's, going down its tree
        // item by item.
        struct Walked {
            std::mutex mutex;
            QHash<QUrl, QList<DetailInfoRef>> merged;
            qsizetype count = 0;
        };
        const auto walked = std::make_shared<Walked>();
        const auto next = std::make_shared<std::atomic<qsizetype>>(0);
        const qsizetype lanes = std::min<qsizetype>(count, std::max(1, QThread::idealThreadCount()));
        for (qsizetype lane = 0; lane < lanes; ++lane) {
            a->dispatch->async([a, entries, filter, showDonePercent, walked, next, count] {
                for (qsizetype at = (*next)++; at < count; at = (*next)++) {
                    const QUrl &entry = entries[at];
                    FolderServices::urlsInfoList(
                        {entry}, 0, duplicateKeys(),
                        FolderServices::SkipsPackageDescendants | FolderServices::SkipsHiddenFiles
                            | FolderServices::RootNamedByUser | FolderServices::MeasuresFoldersAhead,
                        a->featureInfo.finder, a->progress, showDonePercent, filter,
                        [&](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &) {
                            // Told before it counts: every entry is told before the hand-over.
                            if (a->singleDone)
                                a->singleDone(-1, 0);
                            std::unique_lock lock(walked->mutex);
                            walked->merged.insert(entry, details.value(entry));
                            const bool last = ++walked->count == count;
                            lock.unlock();
                            if (last)
                                handOver(a, std::move(walked->merged));
                        },
                        a->dispatch);
                }
            });
        }
    });
}

} // namespace

void DuplicateService::scanDuplicate(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                                     ShowPercent showPercent, SingleDone singleDone, Done done,
                                     const DispatchQueueRef &dispatch)
{
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    if (version == QLatin1String("pro"))
        scanProDuplicate(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                         std::move(done), dispatch);
    else if (version == QLatin1String("regular"))
        scanRegularDuplicate(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                             std::move(done), dispatch);
}

void DuplicateService::scanProDuplicate(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                        SingleDone singleDone, Done done, const DispatchQueueRef &dispatch)
{
    scanRoot(scanPath(), false, featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
             std::move(done), dispatch);
}

void DuplicateService::scanRegularDuplicate(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                            SingleDone singleDone, Done done, const DispatchQueueRef &dispatch)
{
    scanRoot(scanRegularPath(), true, featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
             std::move(done), dispatch);
}

qint64 DuplicateService::calculationPathLevel(const std::optional<QString> &path)
{
    if (!path)
        return 0;
    return pathLevel(*path, QFileInfo(*path).isDir());
}
