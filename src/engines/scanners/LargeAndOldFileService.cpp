/*
 * Finds large or long-unchanged files in the home folder and shows them by size and by age. Both
 * variants lead to one scan function, which queues a single work item: it walks the top-level
 * entries one after another through the filter, refreshes the dates, classifies the records and
 * reports each category to the run. The categories share the same record objects, so a change to a
 * record shows in its size and its age category alike. After a clean, filterAllFile repeats the
 * classification on the remaining records without another walk.
 */
#include "engines/scanners/LargeAndOldFileService.h"

#include "core/FolderInfo.h"
#include "fs/DirectoryReader.h"
#include "fs/FileManager.h"

#include <QFile>

#include <sys/stat.h>

#include <unordered_set>

namespace {

// When the file's content last changed, read without following a link. A
// copy, a restore or an unpacked archive keeps this date but gets a new
// birth time, so the age categories go by it, as the candidate rule does.
std::optional<QDateTime> lastModified(const QUrl &url)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(url.toLocalFile()).constData(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are joined into milliseconds: 5 s and 250000000 ns give 5250.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

const URLResourceKeys &largeKeys()
{
    // The filter reads path, directory flag, size and modification date from these values, so
    // those keys have to stay in the set.
    static const URLResourceKeys keys{URLResourceKey::LocalizedName, URLResourceKey::FileSize,
                                      URLResourceKey::EffectiveIcon, URLResourceKey::IsRegularFile,
                                      URLResourceKey::IsDirectory,   URLResourceKey::IsPackage,
                                      URLResourceKey::IsHidden,      URLResourceKey::Path,
                                      URLResourceKey::CreationDate,  URLResourceKey::ContentModificationDate};
    return keys;
}

// Each list holds references to shared records. A record is in at most one of large and medium,
// and in at most one of year and month.
struct Classified {
    QList<DetailInfoRef> large, medium, year, month;
};

// Sorts the working list into the four lists, renumbering every record.
Classified classify(const QList<DetailInfoRef> &working)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime oneYear = now.addSecs(-LargeAndOldFileService::kOneYearSeconds);
    const QDateTime thirtyDays = now.addSecs(-LargeAndOldFileService::kAgeSeconds);
    Classified c;
    // Writes into the shared records, so the result replaces earlier numbering. Positions are
    // taken before the append and thus equal the index in the list. Example: the record at
    // position 7, 200 MiB and 400 days old, with three records already in year and none in large,
    // gets findex 7, id "3" and id2 "0".
    for (qsizetype p = 0; p < working.size(); ++p) {
        const DetailInfoRef &d = working.at(p);
        d->findex = p;
        d->hashValue = p;
        d->childrenInfos.finder = p;
        // The older limit is tested first; the other way round, files over a year old would all
        // end up in month.
        if (d->date < oneYear) {
            d->id = QString::number(c.year.size());
            c.year.append(d);
        } else if (d->date < thirtyDays) {
            d->id = QString::number(c.month.size());
            c.month.append(d);
        }
        if (d->size > LargeAndOldFileService::kVeryLargeSize) {
            d->id2 = QString::number(c.large.size());
            c.large.append(d);
        } else if (d->size > LargeAndOldFileService::kLargeSize) {
            d->id2 = QString::number(c.medium.size());
            c.medium.append(d);
        }
    }
    return c;
}

// The pointer leads into the given Classified, which must outlive its use. Null means a kind that
// this classification does not fill.
const QList<DetailInfoRef> *listFor(const Classified &c, CategoryKind kind)
{
    switch (kind) {
    case CategoryKind::LargeAndOldFilesLargeThan100: return &c.large;
    case CategoryKind::LargeAndOldFilesBetween5To100: return &c.medium;
    case CategoryKind::LargeAndOldFilesOldThan1Year: return &c.year;
    case CategoryKind::LargeAndOldFilesOldThan30Days: return &c.month;
    default: return nullptr;
    }
}

// The visible entries directly inside the home folder, as the walk's roots:
// a link there (to another disk, say) leads out of the home and is not taken.
QList<QUrl> topLevel(const QString &home)
{
    return FolderServices::rootEntries(home);
}

void scan(const FeatureInfo &featureInfo, bool deletableOnly, ScanProgress progress, ScanShowPercent showPercent,
          ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch)
{
    // The single-result callback is copied, not moved, because the work item below also calls it
    // after each root.
    const auto run = ScanRun::create(featureInfo, singleDone, std::move(done), false);
    if (showPercent)
        showPercent(0.0f);
    dispatch->async([run, deletableOnly, progress, showPercent, singleDone] {
        const QString home = FolderInfo::getUserHomeDirectory();
        const QList<QUrl> roots = topLevel(home);
        // Each root contributes an equal part: with 20 roots, a finished one counts 0.05. Without
        // roots the loop below does not run, so there is no division by zero.
        const auto showPercents = [showPercent, count = roots.size()](float x) {
            if (showPercent)
                showPercent(x / float(count));
        };
        const auto keep = [&home, deletableOnly](const URLResourceValues &v, DirectoryEnumerator *en) {
            return LargeAndOldFileService::filter(v, en, home, deletableOnly);
        };

        QList<DetailInfoRef> all;
        // Walked one root at a time so that progress and the running totals arrive per top-level
        // entry. The callback appends to a local list that is read right after the loop, which
        // requires the walker to answer before it returns.
        for (const QUrl &root : roots) {
            FolderServices::urlsInfoList(
                {root}, 0, largeKeys(),
                FolderServices::SkipsHiddenFiles | FolderServices::SkipsPackageDescendants
                    | FolderServices::RootNamedByUser,
                run->feature().finder, progress, showPercents, keep,
                [&](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
                    qint64 sum = 0;
                    for (const FolderRef &f : info)
                        sum += f->fileSize + f->folderSize;
                    for (const QList<DetailInfoRef> &list : details)
                        all += list;
                    // -1 is no category index: at this point the records are not yet classified,
                    // so the sum covers the root as a whole.
                    if (singleDone)
                        singleDone(-1, sum);
                });
        }

        // Must come before classify, which sorts by this date. If the file's status cannot be
        // read, the record keeps the date from the walk.
        for (const DetailInfoRef &d : all)
            if (const std::optional<QDateTime> modified = lastModified(d->url))
                d->date = *modified;
        // Classification and hand-out; an empty home folder gets here at once.
        const Classified c = classify(all);
        const QUrl homeURL = QUrl::fromLocalFile(home + QLatin1Char('/'));
        const QList<CategoryInfo> &categories = run->feature().categoryInfo;
        for (qsizetype p = 0; p < categories.size(); ++p) {
            const QList<DetailInfoRef> *list = listFor(c, categories.at(p).type);
            FolderRef folder = Folder::make(homeURL);
            if (!list) {
                // Not a category of this scan: reported empty, so the scan can complete.
                run->dones(p, {}, folder);
                continue;
            }
            // Totals are kept per category, so a file listed by size and by age counts in both;
            // adding up the categories would count it twice.
            for (const DetailInfoRef &d : *list)
                folder->fileSize += d->size;
            run->dones(p, *list, folder);
        }
        // Without categories the loop above reports nothing to the run, so it has to be ended
        // here.
        if (categories.isEmpty())
            run->finishEmpty();
    });
}

} // namespace

void LargeAndOldFileService::scanLargeAndOldFile(const FeatureInfo &featureInfo, const QString &version,
                                                 ScanProgress progress, ScanShowPercent showPercent,
                                                 ScanSingleDone singleDone, ScanDone done,
                                                 const DispatchQueueRef &dispatch)
{
    // Set before either variant starts. The two variant functions do not set it themselves, so a
    // direct call to one of them skips this step.
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    if (version == QLatin1String("pro"))
        scanProLargeAndOldFile(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                               std::move(done), dispatch);
    else if (version == QLatin1String("regular"))
        scanRegularLargeAndOldFile(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                                   std::move(done), dispatch);
    else // no such variant: the scan still ends, so no screen waits for it
        ScanRun::create(featureInfo, std::move(singleDone), std::move(done), false)->finishEmpty();
}

void LargeAndOldFileService::scanProLargeAndOldFile(const FeatureInfo &featureInfo, ScanProgress progress,
                                                    ScanShowPercent showPercent, ScanSingleDone singleDone,
                                                    ScanDone done, const DispatchQueueRef &dispatch)
{
    // False keeps candidates whether or not the user may delete them.
    scan(featureInfo, false, std::move(progress), std::move(showPercent), std::move(singleDone), std::move(done),
         dispatch);
}

void LargeAndOldFileService::scanRegularLargeAndOldFile(const FeatureInfo &featureInfo, ScanProgress progress,
                                                        ScanShowPercent showPercent, ScanSingleDone singleDone,
                                                        ScanDone done, const DispatchQueueRef &dispatch)
{
    scan(featureInfo, true, std::move(progress), std::move(showPercent), std::move(singleDone), std::move(done),
         dispatch);
}

bool LargeAndOldFileService::filter(const URLResourceValues &values, DirectoryEnumerator *enumerator,
                                    const QString &home, bool deletableOnly)
{
    const QString path = values.path().value_or(QString());
    // Skipping the descendants keeps the walk out of the whole subtree; answering false alone
    // would drop just this item and the walk would go on below it.
    if (path.contains(home + QStringLiteral("/Library"))) {
        if (enumerator)
            enumerator->skipDescendants();
        return false;
    }
    // Tested before the directory check, so an item with this ending is judged as one unit and
    // never entered.
    if (path.endsWith(QLatin1String(".zip"))) {
        if (enumerator)
            enumerator->skipDescendants();
        return checkData(values, deletableOnly);
    }
    // An item whose kind is unknown is treated as a directory and left out. Descendants are not
    // skipped here, so files further down are still offered to the filter.
    if (values.isDirectory().value_or(true))
        return false;
    return checkData(values, deletableOnly);
}

bool LargeAndOldFileService::checkData(const URLResourceValues &values, bool deletableOnly)
{
    // Below 64 KiB nothing qualifies, over 5 MiB age does not matter, and in between the file must
    // be unchanged for 30 days. So 1 MiB changed 40 days ago is kept, the same file changed 10
    // days ago is not, and 6 MiB changed today is kept. A missing size counts as 0 and fails; a
    // missing date counts as very old.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kAgeSeconds);
    const qint64 size = values.fileSize().value_or(0);
    const QDateTime modified = values.contentModificationDate().value_or(scanrecords::distantPast());
    bool candidate;
    if (size < kSizeFloor)
        candidate = false;
    else if (size > kLargeSize)
        candidate = true;
    else
        candidate = modified < limit;
    // The item's path is already plain: decoding it again would test another
    // file ("a%41.bin" as "aA.bin") or none ("100%.bin").
    if (candidate && deletableOnly)
        candidate = FileManager::isDeletableFileAtPath(values.itemPath());
    return candidate;
}

QList<CategoryInfo> LargeAndOldFileService::filterAllFile(QList<CategoryInfo> category)
{
    // A record usually arrives twice, from its size and its age category. Only its first
    // appearance enters the working list, which fixes the order of the new numbering.
    std::unordered_set<DetailInfoRef, DetailInfoRefHash, DetailInfoRefEqual> distinct;
    QList<DetailInfoRef> working;
    for (const CategoryInfo &c : category)
        for (const DetailInfoRef &d : c.details)
            if (distinct.insert(d).second)
                working.append(d);
    // Ages are measured against the current time, so a record may move from the 30-day to the
    // one-year category since the scan. The working list holds its own references, so the records
    // survive while the categories' lists are replaced below.
    const Classified c = classify(working);
    for (CategoryInfo &cat : category) {
        const QList<DetailInfoRef> *list = listFor(c, cat.type);
        cat.details = list ? *list : QList<DetailInfoRef>();
    }
    return category;
}
