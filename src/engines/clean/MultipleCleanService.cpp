#include "engines/clean/MultipleCleanService.h"

#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/SeenStat.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "fs/CheckedRemoval.h"
#include "fs/ComparedTwins.h"
#include "fs/OpenedItem.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using DeleteInfo = CleanServices::DeleteInfo;

struct WorkLists {
    QList<DeleteInfo> inProcess;
    QList<DeleteInfo> helper;
    // Asked just before each item goes.
    CleanServices::DeedCondition condition;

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
void clean(
    qint64 featureI, const QList<CategoryInfo> &categoryInfo, const CleanServiceRef &cleanService,
    std::function<void(const QList<CategoryInfo> &, WorkLists &, const std::shared_ptr<HelpToolCleanManager> &)> rule)
{
    DispatchQueue::global()->async([featureI, categoryInfo, cleanService, rule = std::move(rule)] {
        WorkLists lists;
        auto manager = HelpToolCleanManager::create(cleanService, categoryInfo);
        manager->isMultipleClean = true;
        rule(categoryInfo, lists, manager);
        CleanServices::cleanHalves(featureI, lists.inProcess, lists.helper, manager, lists.condition);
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

// How many of `checked` hold `path` (the path itself counted too): its
// folders walked up, each looked up once.
int checkedAround(const QString &path, const QSet<QString> &checked)
{
    int count = 0;
    for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(QLatin1Char('/'), end - 1)) {
        if (checked.contains(path.left(end)))
            ++count;
    }
    return count;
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

// Why a checked copy must stay, judged on itself alone.
std::optional<SkippedCopy::Reason> ownRecheck(const DetailInfoRef &copy)
{
    const QString path = pathOf(copy);
    if (!goneNow(path) && !asScanned(copy, path))
        return SkippedCopy::Reason::Changed;
    return std::nullopt;
}

// Where a record's item is: the path the scan saw it at (links above it
// resolved then), else its URL's.
QByteArray placeOf(const DetailInfoRef &record)
{
    return record->seen ? record->seen->path : Service::encodeFileName(pathOf(record));
}

MultipleCleanService::DeedHook &deedHook()
{
    static MultipleCleanService::DeedHook hook;
    return hook;
}

void atStep(MultipleCleanService::DeedStep step, const QString &ticked)
{
    if (const MultipleCleanService::DeedHook &hook = deedHook())
        hook(step, ticked);
}

using Held = ComparedTwins::Held;

// The kept copies of each set, checked and compared at the deed: when the
// first of a set's checked copies is about to go, an unchecked copy of it
// is opened (and checked against what the scan saw of it, device and
// inode) and held open until the next set begins; each checked copy is
// then compared byte for byte with a held copy that its name still leads
// to, just before that copy's own removal, and the removal vouches at each
// unlink that both are still as compared. So what a copy's removal relies
// on is looked at at that moment, however large the selection.
class KeptCopiesAtTheDeed
{
public:
    KeptCopiesAtTheDeed(QSet<QString> checkedPaths, std::function<void(const SkippedCopy &)> skip)
        : m_checkedPaths(std::move(checkedPaths)), m_skip(std::move(skip))
    {}

    std::optional<CleanServices::DeedTerms> mayGo(const CleanServices::Resolved &entry)
    {
        if (entry.record == entry.item || entry.record->children.isEmpty())
            return CleanServices::DeedTerms{}; // no set: nothing beside the item itself
        if (entry.record.get() != m_set)
            begin(entry.record);
        const DetailInfoRef &copy = entry.item;
        if (!m_everyCopyChecked && m_kept.empty())
            return refuse(copy, m_keptChanged ? SkippedCopy::Reason::KeptChanged : SkippedCopy::Reason::NoCopyKept);
        if (const auto reason = ownRecheck(copy))
            return refuse(copy, *reason);
        // A set checked throughout was asked about before the clean.
        if (m_everyCopyChecked || goneNow(pathOf(copy)))
            return CleanServices::DeedTerms{}; // one already gone: the clean reports it as failed
        std::optional<OpenedItem> opened = OpenedItem::open(placeOf(copy));
        const auto going = opened ? std::make_shared<const Held>(Held{placeOf(copy), std::move(*opened)}) : nullptr;
        bool anyStill = false;
        bool keptChanged = false;
        for (std::size_t i = 0; i < m_kept.size() || holdAnother(); ++i) {
            const std::shared_ptr<const Held> kept = m_kept[i];
            // One deleted or replaced meanwhile holds nothing for anyone.
            if (!kept->item.stillAt(kept->place))
                continue;
            anyStill = true;
            // The bytes as they are now, not as they were hashed at the scan.
            QList<OpenedItem::Compared> compared;
            if (!going || !OpenedItem::sameContent(going->item, kept->item, compared)) {
                // Other bytes: told of the side that shows a change.
                const std::optional<SeenStat> now = kept->item.statBelow(QByteArray());
                keptChanged = keptChanged || !now || !kept->item.stat().sameItemAs(*now);
                continue;
            }
            atStep(MultipleCleanService::DeedStep::Compared, pathOf(copy));
            auto twins = std::make_shared<const ComparedTwins>(kept, going, compared);
            // The comparison takes its time: the kept copy is looked at after it.
            if (twins->keptThroughout() != ComparedTwins::Verdict::Holds)
                return refuse(copy, SkippedCopy::Reason::KeptChanged);
            return termsFor(copy, twins);
        }
        return refuse(copy,
                      !anyStill         ? SkippedCopy::Reason::NoCopyKept
                          : keptChanged ? SkippedCopy::Reason::KeptChanged
                                        : SkippedCopy::Reason::Changed);
    }

private:
    // The comparison's terms, wherever the copy goes: in process, vouched for
    // at each unlink; in the helper, by the same rule on the comparison's
    // record. Either way a refusal leaves the copy, told once by its verdict.
    CleanServices::DeedTerms termsFor(const DetailInfoRef &copy, const std::shared_ptr<const ComparedTwins> &twins)
    {
        auto told = std::make_shared<std::atomic<bool>>(false);
        const auto tell = [path = pathOf(copy), told, skip = m_skip](ComparedTwins::Verdict verdict) {
            if (!told->exchange(true))
                skip({path,
                      verdict == ComparedTwins::Verdict::KeptChanged ? SkippedCopy::Reason::KeptChanged
                                                                     : SkippedCopy::Reason::Changed});
        };
        CleanServices::DeedTerms terms;
        terms.vouch = [path = pathOf(copy), twins, tell](const QByteArray &below, const SeenStat &now) {
            if (deedHook())
                atStep(MultipleCleanService::DeedStep::Unlinking,
                       below.isEmpty() ? path : path + QLatin1Char('/') + Service::decodeFileName(below));
            const ComparedTwins::Verdict verdict = twins->entry(below, now);
            if (verdict == ComparedTwins::Verdict::Holds)
                return true;
            tell(verdict);
            return false;
        };
        terms.forHelper = [path = pathOf(copy), twins] {
            atStep(MultipleCleanService::DeedStep::Requested, path);
            return QJsonObject{{QStringLiteral("comparedWith"), twins->record().toJson()}};
        };
        terms.helperLeft = [tell](ErrorKind code) {
            tell(code == ErrorKind::ConditionChanged ? ComparedTwins::Verdict::KeptChanged
                                                     : ComparedTwins::Verdict::TickedChanged);
        };
        return terms;
    }

    void begin(const DetailInfoRef &set)
    {
        m_set = set.get();
        m_kept.clear();
        m_candidates.clear();
        m_keptChanged = false;
        m_everyCopyChecked = std::all_of(set->children.cbegin(), set->children.cend(),
                                         [](const DetailInfoRef &c) { return c->state == 1; });
        for (const DetailInfoRef &copy : set->children)
            if (copy->state != 1 && checkedAround(pathOf(copy), m_checkedPaths) == 0)
                m_candidates.append(copy);
        holdAnother();
    }

    // Opens the next unchecked copy that is still as the scan saw it; false
    // when there is none. Copies are held only as they are needed, so a set
    // of thousands holds one or two open, not thousands.
    bool holdAnother()
    {
        while (!m_candidates.isEmpty()) {
            const DetailInfoRef copy = m_candidates.takeFirst();
            std::optional<OpenedItem> opened = OpenedItem::open(placeOf(copy));
            if (opened && stillAsScanned(copy, *opened)) {
                m_kept.push_back(std::make_shared<const Held>(Held{placeOf(copy), std::move(*opened)}));
                return true;
            }
            // There, but not as the scan saw it (a gone one is no news).
            m_keptChanged = m_keptChanged || opened;
        }
        return false;
    }

    // The copy held open is the one the scan listed: by what the scan
    // recorded of it where it did, else by its kind, size and date.
    static bool stillAsScanned(const DetailInfoRef &copy, const OpenedItem &opened)
    {
        const SeenStat &now = opened.stat();
        if (copy->seen)
            return copy->seen->sameItemAs(now);
        const CheckedRemoval::Expect expect = expectedKind(copy);
        if ((expect == CheckedRemoval::Expect::Folder && !now.isFolder())
            || (expect == CheckedRemoval::Expect::NotFolder && now.isFolder()))
            return false;
        if ((now.type & S_IFMT) == S_IFREG && now.size != copy->size)
            return false;
        const qint64 modified = now.mtimeSec * 1000 + now.mtimeNsec / 1000000;
        return !copy->date.isValid() || copy->date == scanrecords::distantPast()
            || modified <= copy->date.toMSecsSinceEpoch();
    }

    std::nullopt_t refuse(const DetailInfoRef &copy, SkippedCopy::Reason reason)
    {
        m_skip({pathOf(copy), reason});
        return std::nullopt;
    }

    QSet<QString> m_checkedPaths;
    std::function<void(const SkippedCopy &)> m_skip;
    const DetailInfo *m_set = nullptr;
    bool m_everyCopyChecked = false;
    bool m_keptChanged = false; // a copy meant to stay was found changed
    std::vector<std::shared_ptr<const Held>> m_kept;
    QList<DetailInfoRef> m_candidates; // not opened yet, in the set's order
};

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

void MultipleCleanService::setDeedHookForTesting(DeedHook hook)
{
    deedHook() = std::move(hook);
}

void MultipleCleanService::multipleSameFileCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                                      const CleanServiceRef &cleanService)
{
    clean(featureI, categoryInfo, cleanService,
          [](const QList<CategoryInfo> &categories, WorkLists &lists,
             const std::shared_ptr<HelpToolCleanManager> &manager) {
              // Each copy left goes into the clean's one outcome as it is left.
              manager->leftAreCopies = true;
              const auto tell = [weak = std::weak_ptr(manager)](const SkippedCopy &copy) {
                  if (const auto held = weak.lock())
                      held->copyLeft(copy);
              };
              QSet<QString> checkedPaths;
              for (const DetailInfoRef &copy : checkedCopies(categories))
                  checkedPaths.insert(pathOf(copy));
              // A set whose checked copy lies inside another checked copy
              // goes after that one's set: a folder is compared with its
              // twin before any file inside either is taken out of it.
              struct SetWork {
                  int nesting = 0;
                  WorkLists lists;
              };
              QList<SetWork> sets;
              QSet<qint64> queued;
              for (const CategoryInfo &category : categories) {
                  for (const DetailInfoRef &record : category.details) {
                      if (queued.contains(record->findex))
                          continue;
                      SetWork &work = sets.emplace_back();
                      if (record->children.isEmpty()) {
                          if (work.lists.queue(record, category.finder, record->findex, std::nullopt))
                              queued.insert(record->findex);
                          continue;
                      }
                      queued.insert(record->findex);
                      // The copies meant to stay are looked at when the set's
                      // turn comes, not now: see KeptCopiesAtTheDeed.
                      qsizetype checked = 0;
                      for (const DetailInfoRef &copy : record->children) {
                          if (copy->state != 1)
                              continue;
                          if (!copy->canModify && !helperMayDelete(pathOf(copy))) {
                              tell({pathOf(copy), SkippedCopy::Reason::SystemFolder});
                              continue;
                          }
                          if (work.lists.queue(copy, category.finder, record->findex, copy->findex)) {
                              ++checked;
                              work.nesting = std::max(work.nesting, checkedAround(pathOf(copy), checkedPaths) - 1);
                          }
                      }
                      // Every copy going: the group itself goes too.
                      if (checked == record->children.size())
                          work.lists.inProcess.append(
                              DeleteInfo(category.finder, record->findex, std::nullopt, record));
                  }
              }
              std::stable_sort(sets.begin(), sets.end(),
                               [](const SetWork &a, const SetWork &b) { return a.nesting < b.nesting; });
              for (const SetWork &work : std::as_const(sets)) {
                  lists.inProcess += work.lists.inProcess;
                  lists.helper += work.lists.helper;
              }
              auto atTheDeed = std::make_shared<KeptCopiesAtTheDeed>(checkedPaths, tell);
              lists.condition = [atTheDeed](const CleanServices::Resolved &entry) { return atTheDeed->mayGo(entry); };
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
    const std::optional<OpenedItem> a = OpenedItem::open(Service::encodeFileName(normalForm(pathA)));
    const std::optional<OpenedItem> b = a ? OpenedItem::open(Service::encodeFileName(normalForm(pathB))) : std::nullopt;
    return a && b && OpenedItem::sameContent(*a, *b);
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
    clean(featureI, categoryInfo, cleanService,
          [](const QList<CategoryInfo> &categories, WorkLists &lists, const auto &) {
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
    clean(featureI, categoryInfo, cleanService,
          [](const QList<CategoryInfo> &categories, WorkLists &lists, const auto &) {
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
