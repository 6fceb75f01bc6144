#include "engines/clean/MultipleCleanService.h"

#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/SeenStat.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "fs/CheckedRemoval.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using DeleteInfo = CleanServices::DeleteInfo;

struct WorkLists {
    QList<DeleteInfo> inProcess;
    QList<DeleteInfo> helper;

    // Queues a checked item on the list its deletability chooses.
    bool queue(const DetailInfoRef &item, qint64 ci, qint64 di, std::optional<qint64> childrenI)
    {
        if (item->state != 1)
            return false;
        (item->canModify ? inProcess : helper).append(DeleteInfo(ci, di, childrenI, item));
        return true;
    }
};

// The common frame: queue with `rule`, then run the halves as the clean engine does.
void clean(qint64 featureI, const QList<CategoryInfo> &categoryInfo, const CleanServiceRef &cleanService,
           std::function<void(const QList<CategoryInfo> &, WorkLists &)> rule)
{
    DispatchQueue::global()->async([featureI, categoryInfo, cleanService, rule = std::move(rule)] {
        WorkLists lists;
        auto manager = HelpToolCleanManager::create(cleanService, categoryInfo);
        manager->isMultipleClean = true;
        rule(categoryInfo, lists);
        CleanServices::cleanHalves(featureI, lists.inProcess, lists.helper, manager);
    });
}

using SkippedCopy = MultipleCleanService::SkippedCopy;

// One form for every path compared here: a folder's record ends with "/",
// the same folder named inside another record's path does not.
QString normalForm(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString pathOf(const DetailInfoRef &record)
{
    return normalForm(Service::localFilePath(record->url));
}

bool isInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

bool insideAny(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders)
        if (path == folder || isInside(path, folder))
            return true;
    return false;
}

// The path with its folder's links resolved, the last name kept as it is (a
// link is deleted, never followed); empty when the folder is gone.
QString canonicalPlace(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    return folder == QLatin1String("/") ? folder + info.fileName() : folder + QLatin1Char('/') + info.fileName();
}

QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

// Something below `root`, deeper than its first level: a home or a volume's
// own folder is never deleted, only what it holds.
bool deepInside(const QString &path, const QString &root)
{
    return isInside(path, root) && path.mid(root.size() + 1).contains(QLatin1Char('/'));
}

bool isSystemFolder(const QString &path)
{
    static const QStringList system{
        QStringLiteral("/bin"),  QStringLiteral("/boot"),   QStringLiteral("/dev"),     QStringLiteral("/etc"),
        QStringLiteral("/lib"),  QStringLiteral("/lib32"),  QStringLiteral("/lib64"),   QStringLiteral("/libx32"),
        QStringLiteral("/opt"),  QStringLiteral("/proc"),   QStringLiteral("/root"),    QStringLiteral("/sbin"),
        QStringLiteral("/srv"),  QStringLiteral("/sys"),    QStringLiteral("/usr"),     QStringLiteral("/var"),
        QStringLiteral("/snap"), QStringLiteral("/System"), QStringLiteral("/Library"), QStringLiteral("/private")};
    if (path == QLatin1String("/"))
        return true;
    if (insideAny(path, system))
        return true;
    // /run holds the system's state, except the volumes mounted for a user.
    return (path == QLatin1String("/run") || isInside(path, QStringLiteral("/run")))
        && !isInside(path, QStringLiteral("/run/media"));
}

// Written to or resized since the scan saw it (a duplicate record is dated
// when the scan met the copy).
bool changedSinceScan(const DetailInfoRef &record, const QFileInfo &info)
{
    if (info.isFile() && !info.isSymLink() && info.size() != record->size)
        return true;
    return record->date.isValid() && record->date != scanrecords::distantPast()
        && info.lastModified().toMSecsSinceEpoch() > record->date.toMSecsSinceEpoch();
}

bool existsHere(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// Nothing at `path` now: nothing to keep there, nothing to skip.
bool goneNow(const QString &path)
{
    return !existsHere(QFileInfo(path));
}

CheckedRemoval::Expect expectedKind(const DetailInfoRef &record)
{
    switch (record->kind) {
    case DetailKind::Folder: return CheckedRemoval::Expect::Folder;
    case DetailKind::File: return CheckedRemoval::Expect::NotFolder;
    default: return CheckedRemoval::Expect::Any;
    }
}

// Still the item the scan saw, reached without a link in any folder on the
// way (else a swapped folder could hand over another file, or the copy
// itself as its own twin): by what the scan recorded of it where it did (a
// rewrite that kept size and date shows), else by its kind, size and date.
bool asScanned(const DetailInfoRef &record, const QString &path)
{
    if (!CheckedRemoval::check(Service::encodeFileName(path), record->seen, expectedKind(record)).removed())
        return false;
    if (record->seen)
        return true;
    const QFileInfo info(path);
    return existsHere(info) && !changedSinceScan(record, info);
}

// The unchecked copies that are still what the scan saw, outside every
// checked folder.
QList<DetailInfoRef> keptCopies(const QList<DetailInfoRef> &copies, const QStringList &checkedPaths)
{
    QList<DetailInfoRef> keepers;
    for (const DetailInfoRef &copy : copies) {
        if (copy->state == 1 || insideAny(pathOf(copy), checkedPaths))
            continue;
        if (asScanned(copy, pathOf(copy)))
            keepers.append(copy);
    }
    return keepers;
}

// Why a checked copy must stay, judged on itself alone.
std::optional<SkippedCopy::Reason> ownRecheck(const DetailInfoRef &copy)
{
    const QString path = pathOf(copy);
    if (!goneNow(path) && !asScanned(copy, path))
        return SkippedCopy::Reason::Changed;
    return std::nullopt;
}

// Why a checked copy must stay; none when it may go. `keepers` are the
// copies of its set that stay and still are what the scan saw.
std::optional<SkippedCopy::Reason> recheck(const DetailInfoRef &copy, const QList<DetailInfoRef> &keepers)
{
    if (const auto reason = ownRecheck(copy))
        return reason;
    const QString path = pathOf(copy);
    if (goneNow(path))
        return std::nullopt; // already gone: the clean reports it as failed
    // The bytes as they are now, not as they were hashed at the scan.
    for (const DetailInfoRef &keeper : keepers)
        if (MultipleCleanService::sameContent(path, pathOf(keeper)))
            return std::nullopt;
    return SkippedCopy::Reason::Changed;
}

bool sameFileBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (true) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        if (x != y)
            return false;
        if (x.isEmpty())
            return fa.atEnd() && fb.atEnd();
    }
}

QByteArray linkTarget(const QString &path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    return n < 0 ? QByteArray() : buffer.left(n);
}

std::optional<qint64> positionOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isAgeCategory(CategoryKind kind)
{
    return kind == CategoryKind::LargeAndOldFilesOldThan30Days || kind == CategoryKind::LargeAndOldFilesOldThan1Year;
}

} // namespace

void MultipleCleanService::multipleSameFileCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                                      const CleanServiceRef &cleanService, SkippedCopies skipped)
{
    clean(featureI, categoryInfo, cleanService,
          [skipped = std::move(skipped)](const QList<CategoryInfo> &categories, WorkLists &lists) {
              QList<SkippedCopy> left;
              QStringList checkedPaths;
              for (const DetailInfoRef &copy : checkedCopies(categories))
                  checkedPaths.append(pathOf(copy));
              QSet<qint64> queued;
              for (const CategoryInfo &category : categories) {
                  for (const DetailInfoRef &record : category.details) {
                      if (queued.contains(record->findex))
                          continue;
                      if (record->children.isEmpty()) {
                          if (lists.queue(record, category.finder, record->findex, std::nullopt))
                              queued.insert(record->findex);
                          continue;
                      }
                      queued.insert(record->findex);
                      const bool everyCopyChecked = std::all_of(record->children.cbegin(), record->children.cend(),
                                                                [](const DetailInfoRef &c) { return c->state == 1; });
                      // The copies meant to stay, as the scan saw them: with none
                      // left (gone, changed, or going with a checked folder) the
                      // checked copies stay too. A set checked throughout was
                      // asked about before the clean.
                      const QList<DetailInfoRef> keepers = keptCopies(record->children, checkedPaths);
                      const bool noCopyKept = !everyCopyChecked && keepers.isEmpty();
                      qsizetype checked = 0;
                      for (const DetailInfoRef &copy : record->children) {
                          if (copy->state != 1)
                              continue;
                          if (noCopyKept) {
                              left.append({pathOf(copy), SkippedCopy::Reason::NoCopyKept});
                              continue;
                          }
                          const auto reason = everyCopyChecked ? ownRecheck(copy) : recheck(copy, keepers);
                          if (reason) {
                              left.append({pathOf(copy), *reason});
                              continue;
                          }
                          if (!copy->canModify && !helperMayDelete(pathOf(copy))) {
                              left.append({pathOf(copy), SkippedCopy::Reason::SystemFolder});
                              continue;
                          }
                          if (lists.queue(copy, category.finder, record->findex, copy->findex))
                              ++checked;
                      }
                      // Every copy going: the group itself goes too.
                      if (checked == record->children.size())
                          lists.inProcess.append(DeleteInfo(category.finder, record->findex, std::nullopt, record));
                  }
              }
              if (skipped && !left.isEmpty())
                  DispatchQueue::main()->async([skipped, left] { skipped(left); });
          });
}

qsizetype MultipleCleanService::contentsLostEntirely(const QList<CategoryInfo> &categoryInfo)
{
    QStringList checkedPaths;
    for (const DetailInfoRef &copy : checkedCopies(categoryInfo))
        checkedPaths.append(pathOf(copy));
    QSet<const DetailInfo *> seen;
    qsizetype lost = 0;
    for (const CategoryInfo &category : categoryInfo) {
        for (const DetailInfoRef &set : category.details) {
            if (set->children.isEmpty() || seen.contains(set.get()))
                continue;
            seen.insert(set.get());
            const bool allGone = std::all_of(set->children.cbegin(), set->children.cend(), [&](const DetailInfoRef &c) {
                return c->state == 1 || insideAny(pathOf(c), checkedPaths);
            });
            lost += allGone ? 1 : 0;
        }
    }
    return lost;
}

QList<DetailInfoRef> MultipleCleanService::checkedCopies(const QList<CategoryInfo> &categoryInfo)
{
    QList<DetailInfoRef> copies;
    QSet<const DetailInfo *> seen;
    for (const CategoryInfo &category : categoryInfo)
        for (const DetailInfoRef &set : category.details)
            for (const DetailInfoRef &copy : set->children)
                if (copy->state == 1 && !seen.contains(copy.get())) {
                    seen.insert(copy.get());
                    copies.append(copy);
                }
    return copies;
}

qint64 MultipleCleanService::removedSize(const QList<DetailInfoRef> &checked, const QList<CategoryInfo> &after)
{
    QSet<const DetailInfo *> listed;
    for (const CategoryInfo &category : after)
        for (const DetailInfoRef &set : category.details)
            for (const DetailInfoRef &copy : set->children)
                listed.insert(copy.get());
    QStringList gone;
    for (const DetailInfoRef &copy : checked)
        if (!listed.contains(copy.get()))
            gone.append(pathOf(copy));
    qint64 total = 0;
    for (const DetailInfoRef &copy : checked) {
        if (listed.contains(copy.get()))
            continue;
        const QString path = pathOf(copy);
        const bool inOther =
            std::any_of(gone.cbegin(), gone.cend(), [&](const QString &g) { return isInside(path, g); });
        if (!inOther)
            total += copy->size;
    }
    return total;
}

bool MultipleCleanService::sameContent(const QString &pathA, const QString &pathB)
{
    // "x/" would name the target of a link x.
    const QString a = normalForm(pathA), b = normalForm(pathB);
    struct stat sa {
    }, sb{};
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT))
        return false;
    if (S_ISLNK(sa.st_mode))
        return linkTarget(a) == linkTarget(b);
    if (S_ISREG(sa.st_mode))
        return sa.st_size == sb.st_size && sameFileBytes(a, b);
    if (!S_ISDIR(sa.st_mode))
        return false;
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList namesA = QDir(a).entryList(filters, QDir::Name);
    const QStringList namesB = QDir(b).entryList(filters, QDir::Name);
    if (namesA != namesB)
        return false;
    for (const QString &name : namesA)
        if (!sameContent(a + QLatin1Char('/') + name, b + QLatin1Char('/') + name))
            return false;
    return true;
}

bool MultipleCleanService::helperMayDelete(const QString &path)
{
    const QString place = canonicalPlace(normalForm(path));
    if (place.isEmpty())
        return false;
    const Paths paths = Paths::current();
    const QString home = canonical(paths.home());
    bool inside = isInside(place, home) && !isSystemFolder(home);
    // Another account's home beside this one ("/home/<name>/...").
    const QString homes = QFileInfo(home).path();
    if (homes != QLatin1String("/") && !isSystemFolder(homes))
        inside = inside || deepInside(place, homes);
    for (const QString &volumes : paths.paths(Paths::Location::Volumes))
        inside = inside || deepInside(place, canonical(volumes));
    if (const auto mounted = Volumes::current().mountedVolumePaths()) {
        for (const QString &mount : *mounted)
            if (mount != QLatin1String("/") && !isSystemFolder(mount))
                inside = inside || isInside(place, canonical(mount));
    }
    return inside && !isSystemFolder(place);
}

void MultipleCleanService::LargeAndOldFilesCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                                      const CleanServiceRef &cleanService)
{
    clean(featureI, categoryInfo, cleanService, [](const QList<CategoryInfo> &categories, WorkLists &lists) {
        QSet<qint64> queued;
        for (const CategoryInfo &category : categories) {
            for (const DetailInfoRef &record : category.details) {
                const auto age = positionOf(record->id);
                const auto size = positionOf(record->id2);
                std::optional<qint64> position;
                if (record->id && record->id2)
                    position = isAgeCategory(category.type) ? age : size;
                else
                    position = record->id2 ? size : age;
                // A record without a position in this category cannot be found again; it is left alone.
                if (!position || queued.contains(record->findex))
                    continue;
                if (lists.queue(record, category.finder, *position, std::nullopt))
                    queued.insert(record->findex);
            }
        }
    });
}

void MultipleCleanService::SimilarCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                             const CleanServiceRef &cleanService)
{
    clean(featureI, categoryInfo, cleanService, [](const QList<CategoryInfo> &categories, WorkLists &lists) {
        // A picture like those of two groups is listed in both: it goes once.
        QSet<const DetailInfo *> queued;
        for (const CategoryInfo &category : categories) {
            for (qsizetype i = 0; i < category.details.size(); ++i) {
                const DetailInfoRef &picture = category.details.at(i);
                if (!queued.contains(picture.get()) && lists.queue(picture, category.finder, i, std::nullopt))
                    queued.insert(picture.get());
            }
        }
    });
}

void MultipleCleanService::removeCategory(HelpToolCleanManager &helpToolCleanManager)
{
    helpToolCleanManager.categoryInfo = CleanServices::pruned(helpToolCleanManager.categoryInfo, [](DetailInfo &group) {
        group.state = Modules::calculateParentState(group.children);
        group.size = getTotalSizeInChildren(group.children);
    });
}

qint64 MultipleCleanService::getTotalSizeInChildren(const QList<DetailInfoRef> &details)
{
    qint64 total = 0;
    for (const DetailInfoRef &detail : details)
        total += detail->size;
    return total;
}
