#include "engines/clean/CleanServices.h"

#include "core/DispatchQueue.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "engines/operations/HelperOperations.h"
#include "fs/LinkFreePath.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<CleanServices::Resolved> CleanServices::resolve(const QList<CategoryInfo> &categories,
                                                              const DeleteInfo &info)
{
    if (!info.item || info.ci < 0 || info.ci >= categories.size())
        return std::nullopt;
    const QList<DetailInfoRef> &details = categories.at(info.ci).details;
    if (info.di < 0 || info.di >= details.size())
        return std::nullopt;
    const DetailInfoRef &record = details.at(info.di);
    DetailInfoRef item = record;
    if (info.childrenI) {
        if (*info.childrenI < 0 || *info.childrenI >= record->children.size())
            return std::nullopt;
        item = record->children.at(*info.childrenI);
    }
    // The lists may have been rebuilt since the entry was made.
    if (item != info.item)
        return std::nullopt;
    return Resolved{record, item};
}

QByteArray CleanServices::itemBytes(const QUrl &url)
{
    return encodeFileName(localFilePath(url));
}

CheckedRemoval::Expect CleanServices::expectOf(const QUrl &url, bool folder, bool notFolder)
{
    // A folder's URL ends in "/"; a record made by hand may say no more.
    if (folder || url.path().endsWith(QLatin1Char('/')))
        return CheckedRemoval::Expect::Folder;
    return notFolder ? CheckedRemoval::Expect::NotFolder : CheckedRemoval::Expect::Any;
}

CheckedRemoval::Result CleanServices::removeRecord(const DetailInfo &item, const CheckedRemoval::Vouch &vouch)
{
    const QByteArray path = itemBytes(item.url);
    if (!item.seen && !path.startsWith('/'))
        return {CheckedRemoval::Outcome::Skipped, CheckedRemoval::Reason::Gone, 0}; // names nothing
    const CheckedRemoval::Expect expect = expectOf(item.url, false, item.kind == DetailKind::File);
    CheckedRemoval::Conditions conditions;
    conditions.vouch = vouch;
    // A trash's description listed alone goes only while its entry is gone:
    // one trashed again since the scan is described by it.
    if (item.trashInfoAlone) {
        const std::optional<QByteArray> entry = trashEntryOf(item.seen ? item.seen->path : path);
        conditions.vouch = [entry, vouch](const QByteArray &below, const SeenStat &now) {
            return entry && LinkFreePath::isAbsent(*entry) && (!vouch || vouch(below, now));
        };
    }
    return CheckedRemoval::remove(path, item.seen, expect, conditions);
}

CheckedRemoval::Result CleanServices::checkRecord(const DetailInfo &item)
{
    const QByteArray path = itemBytes(item.url);
    if (!item.seen && !path.startsWith('/'))
        return {CheckedRemoval::Outcome::Skipped, CheckedRemoval::Reason::Gone, 0};
    return CheckedRemoval::check(path, item.seen, expectOf(item.url, false, item.kind == DetailKind::File));
}

std::optional<QByteArray> CleanServices::trashInfoOf(const QByteArray &entry)
{
    QByteArray path = entry;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QList<QByteArray> parts = path.split('/');
    // "", ..., trash, "files", name
    if (parts.size() < 4 || parts.constLast().isEmpty() || parts.constLast() == "." || parts.constLast() == "..")
        return std::nullopt;
    const qsizetype n = parts.size();
    if (parts.at(n - 2) != "files")
        return std::nullopt;
    const QByteArray &trash = parts.at(n - 3);
    const auto isNumber = [](const QByteArray &text) {
        return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const bool home = trash == "Trash";
    const bool volumeOwn = trash.startsWith(".Trash-") && isNumber(trash.mid(7));
    const bool volumeShared = n >= 5 && parts.at(n - 4) == ".Trash" && isNumber(trash);
    if (!home && !volumeOwn && !volumeShared)
        return std::nullopt;
    const QByteArray trashFolder = path.left(path.size() - parts.constLast().size() - 1 - 5 - 1);
    return trashFolder + "/info/" + parts.constLast() + ".trashinfo";
}

std::optional<QByteArray> CleanServices::trashEntryOf(const QByteArray &info)
{
    static const QByteArray suffix = ".trashinfo";
    const qsizetype slash = info.lastIndexOf('/');
    if (slash < 0 || !info.endsWith(suffix) || info.size() - slash - 1 <= suffix.size()
        || !info.left(slash).endsWith("/info"))
        return std::nullopt;
    const QByteArray entry = info.left(slash - 4) + "files/" + info.mid(slash + 1).chopped(suffix.size());
    if (trashInfoOf(entry) != info)
        return std::nullopt;
    return entry;
}

bool CleanServices::removeTrashInfo(const QByteArray &entry, qint64 *freed, QByteArray *view)
{
    const std::optional<QByteArray> info = trashInfoOf(entry);
    if (!info)
        return true;
    // The info file goes by the deletion road too: reached without a link,
    // never from a folder shown here from elsewhere, and only a file.
    CheckedRemoval::Conditions fileOnly;
    fileOnly.refusesItem = [](int, const QByteArray &, const struct stat &st, const struct stat &) {
        return !S_ISREG(st.st_mode);
    };
    const CheckedRemoval::Result result =
        CheckedRemoval::remove(*info, std::nullopt, CheckedRemoval::Expect::NotFolder, fileOnly);
    // Kept only where its unlink was refused for want of rights.
    const bool kept = result.begun && result.reason == CheckedRemoval::Reason::NotPermitted;
    if (freed)
        *freed += result.freed;
    if (view && result.reason == CheckedRemoval::Reason::InAView)
        *view = result.view;
    return !kept;
}

QByteArray CleanServices::trashEntryPath(const DetailInfo &item)
{
    return item.seen ? item.seen->path : itemBytes(item.url);
}

bool CleanServices::removeTrashInfo(const DetailInfo &item, qint64 *freed, QByteArray *view)
{
    return !item.trashEntry || removeTrashInfo(trashEntryPath(item), freed, view);
}

QString CleanServices::absoluteString(const QUrl &url)
{
    return QString::fromLatin1(url.toEncoded());
}

void CleanServices::cleanModule(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                const CleanServiceRef &cleanService, const DeedCondition &condition)
{
    DispatchQueue::global()->async([featureI, categoryInfo, cleanService, condition] {
        QList<DeleteInfo> inProcess;
        QList<DeleteInfo> helper;
        auto manager = HelpToolCleanManager::create(cleanService, categoryInfo);
        const auto queue = [&](const DetailInfoRef &item, qint64 ci, qint64 di, std::optional<qint64> childrenI) {
            if (item->state != 1)
                return;
            // A lone trash description's condition is asked in process.
            (item->canModify || item->trashInfoAlone ? inProcess : helper).append(DeleteInfo(ci, di, childrenI, item));
        };
        for (const CategoryInfo &category : categoryInfo) {
            for (const DetailInfoRef &record : category.details) {
                if (record->children.isEmpty()) {
                    queue(record, category.finder, record->findex, std::nullopt);
                    continue;
                }
                for (const DetailInfoRef &child : record->children)
                    queue(child, category.finder, record->findex, child->findex);
            }
        }
        cleanHalves(featureI, inProcess, helper, manager, condition);
    });
}

void CleanServices::deleteDetailInfo(const QList<DeleteInfo> &deleteInfos,
                                     const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                     const DeedCondition &condition)
{
    HelpToolCleanManager &manager = *helpToolCleanManager;
    const float step = deleteInfos.isEmpty() ? 0.0f : 1.0f / float(deleteInfos.size());
    QHash<qint64, DeleteInfo> lastFailed; // per category
    // A record listed in several places is one item: once it went, a later
    // entry of it finds nothing and must not put it back on the lists.
    QSet<const DetailInfo *> removedHere;
    for (const DeleteInfo &info : deleteInfos) {
        const auto resolved = resolve(manager.categoryInfo, info);
        if (resolved && !info.childrenI && !resolved->item->children.isEmpty()) {
            // A group is no item on disk: its URL is one of its members',
            // which went (or stays) on its own entry.
            lastFailed.insert(info.ci, info);
            continue;
        }
        std::optional<CheckedRemoval::Vouch> vouch = CheckedRemoval::Vouch{};
        if (resolved && condition) {
            const std::optional<DeedTerms> terms = condition(*resolved);
            vouch = terms ? std::optional(terms->vouch) : std::nullopt;
        }
        // Refused at an unlink: the condition's asker tells why.
        bool refused = false;
        if (vouch && *vouch) {
            vouch = [given = std::move(*vouch), &refused](const QByteArray &below, const SeenStat &now) {
                refused = refused || !given(below, now);
                return !refused;
            };
        }
        if (!vouch) {
            lastFailed.insert(info.ci, info);
            if (info.childrenI)
                manager.percent(step);
            continue;
        }
        const CheckedRemoval::Result result =
            resolved ? removeRecord(*resolved->item, *vouch) : CheckedRemoval::Result{};
        if (refused) {
            lastFailed.insert(info.ci, info);
            manager.addFreed(result.freed);
            if (info.childrenI)
                manager.percent(step);
            continue;
        }
        if (result.removed()) {
            // The trash's bookkeeping goes with its entry, and its blocks count as cleaned too.
            qint64 infoFreed = 0;
            QByteArray infoView;
            removeTrashInfo(*resolved->item, &infoFreed, &infoView);
            if (!infoView.isEmpty())
                manager.leftInView(decodeFileName(trashInfoOf(trashEntryPath(*resolved->item)).value_or(QByteArray())),
                                   decodeFileName(infoView));
            resolved->item->removeFromCategory = true;
            removedHere.insert(resolved->item.get());
            manager.addFreed(result.freed + infoFreed);
            manager.progress(resolved->item->size, absoluteString(resolved->item->url));
            manager.percent(step);
            continue;
        }
        lastFailed.insert(info.ci, info);
        // A folder left for a mount inside it lost the rest all the same.
        manager.addFreed(result.freed);
        // One that vanished meanwhile is no news for the user; one still
        // there is, and one that is not what was listed stays listed.
        if (resolved && result.skippedAsChanged())
            manager.itemSkipped(*resolved->item);
        else if (resolved && !result.skipped())
            manager.inProcessItemStayed();
        // Its row lists what it holds now, not what the scan saw.
        if (resolved && (result.skippedAsChanged() || result.reason == CheckedRemoval::Reason::HoldsMount))
            manager.itemLeft(resolved->record, resolved->item);
        if (resolved
            && (result.reason == CheckedRemoval::Reason::HoldsMount
                || result.reason == CheckedRemoval::Reason::InAView)) {
            QString path = localFilePath(resolved->item->url);
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (result.reason == CheckedRemoval::Reason::HoldsMount)
                manager.heldMount(path);
            else
                manager.leftInView(path, decodeFileName(result.view));
        }
        if (info.childrenI)
            manager.percent(step);
    }
    for (const DeleteInfo &info : std::as_const(lastFailed)) {
        if (const auto resolved = resolve(manager.categoryInfo, info);
            resolved && !removedHere.contains(resolved->record.get()))
            resolved->record->removeFromCategory = false;
    }
    manager.finished();
}

namespace {

using DeleteInfo = CleanServices::DeleteInfo;

// The helper half's requests as they are built: every entry of each key and
// the integers sent under it, the conditions a key goes with and who tells
// of a key the helper left for them.
struct HelperBatch {
    QHash<QString, QList<DeleteInfo>> entriesByKey;
    Folders sent;
    KeyConditions conditions;
    HelpToolCleanManager::LeftForConditions left;
};

// Looks at one entry for the helper and, when it may go, adds it to
// `request`; the key it went under, if it did.
std::optional<QString> askFor(const DeleteInfo &info, HelpToolCleanManager &manager,
                              const CleanServices::DeedCondition &condition, HelperBatch &request)
{
    // Only the item the user checked, where the entry says it is, goes out.
    const auto resolved = CleanServices::resolve(manager.categoryInfo, info);
    if (!resolved)
        return std::nullopt;
    const QByteArray path = CleanServices::itemBytes(resolved->item->url);
    if (!path.startsWith('/'))
        return std::nullopt;
    // The app looks first: what is no longer the listed item stays listed.
    // (One already gone is still asked for, and answered as not removed.)
    if (CleanServices::checkRecord(*resolved->item).skippedAsChanged()) {
        manager.itemSkipped(*resolved->item);
        manager.itemLeft(resolved->record, resolved->item);
        return std::nullopt;
    }
    std::optional<CleanServices::DeedTerms> terms;
    if (condition && !(terms = condition(*resolved)))
        return std::nullopt;
    const QString key = HelperOperations::key(path);
    QList<qint64> indices{info.ci, info.di};
    if (info.childrenI)
        indices.append(*info.childrenI);
    // One row comes back per path; it answers for every item listed under it.
    if (!request.sent.contains(key)) {
        request.sent.insert(key, indices);
        // The terms go with the key, made now: the helper vouches for them at its own deed.
        if (terms && terms->forHelper) {
            if (QJsonObject conditions = terms->forHelper(); !conditions.isEmpty())
                request.conditions.insert(key, conditions);
        }
        if (terms && terms->helperLeft)
            request.left.insert(key, terms->helperLeft);
    }
    request.entriesByKey[key].append(info);
    return key;
}

// The helper half one item at a time: each item is looked at (and its
// condition asked) right before its own request, and the next only once
// that request is answered, so nothing is judged long before its deed. The
// answers are handed on to the clean's manager as one.
class OneRequestEach final : public DeleteFilesProgressProtocol, public std::enable_shared_from_this<OneRequestEach>
{
public:
    static void start(qint64 featureI, QList<DeleteInfo> entries, std::shared_ptr<HelpToolCleanManager> manager,
                      CleanServices::DeedCondition condition)
    {
        auto self = std::shared_ptr<OneRequestEach>(
            new OneRequestEach(featureI, std::move(entries), std::move(manager), std::move(condition)));
        // The helper client holds receivers weakly.
        self->m_self = self;
        self->next();
    }

    void installFailWithError(const QString &error, qint64 moduleIndex) override
    {
        // Nothing answered yet: the whole half stays, for the reason given.
        if (m_rows.isEmpty()) {
            const auto self = std::move(m_self);
            m_manager->installFailWithError(error, moduleIndex);
            return;
        }
        // Else what was answered stands; the rest is told as not removed.
        end();
    }
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override
    {
        m_manager->processedWithUrl(url, size, moduleIndex);
    }
    void finishedWithResult(bool, const Folders &folders, qint64) override
    {
        for (auto row = folders.cbegin(); row != folders.cend(); ++row)
            m_rows.insert(row.key(), row.value());
        // Not on the helper client's own thread, which is delivering this answer.
        DispatchQueue::global()->async([self = shared_from_this()] { self->next(); });
    }

private:
    OneRequestEach(qint64 featureI, QList<DeleteInfo> entries, std::shared_ptr<HelpToolCleanManager> manager,
                   CleanServices::DeedCondition condition)
        : m_featureI(featureI), m_entries(std::move(entries)), m_manager(std::move(manager)),
          m_condition(std::move(condition))
    {}

    void next()
    {
        while (m_next < m_entries.size()) {
            const qsizetype sentBefore = m_request.sent.size();
            const std::optional<QString> key = askFor(m_entries.at(m_next++), *m_manager, m_condition, m_request);
            // A path asked for already is answered by that request's row.
            if (!key || m_request.sent.size() == sentBefore)
                continue;
            KeyConditions conditions;
            if (m_request.conditions.contains(*key))
                conditions.insert(*key, m_request.conditions.value(*key));
            HelperOperations::remove({{*key, m_request.sent.value(*key)}}, shared_from_this(), m_featureI, conditions);
            return;
        }
        end();
    }

    void end()
    {
        const auto self = std::move(m_self);
        m_manager->setHelperRequest(m_request.entriesByKey, m_request.sent, m_request.left);
        m_manager->finishedWithResult(true, m_rows, m_featureI);
    }

    const qint64 m_featureI;
    const QList<DeleteInfo> m_entries;
    const std::shared_ptr<HelpToolCleanManager> m_manager;
    const CleanServices::DeedCondition m_condition;
    qsizetype m_next = 0;
    HelperBatch m_request;
    Folders m_rows;
    std::shared_ptr<OneRequestEach> m_self;
};

} // namespace

void CleanServices::helpToolDeleteDetailInfo(qint64 featureI, const QList<DeleteInfo> &helpToolDelete,
                                             const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                             const DeedCondition &condition)
{
    HelpToolCleanManager &manager = *helpToolCleanManager;
    manager.helpToolDeleteCategory = helpToolDelete;
    if (condition) {
        OneRequestEach::start(featureI, helpToolDelete, helpToolCleanManager, condition);
        return;
    }
    HelperBatch request;
    for (const DeleteInfo &info : helpToolDelete)
        askFor(info, manager, condition, request);
    manager.setHelperRequest(request.entriesByKey, request.sent);
    if (request.sent.isEmpty()) {
        manager.finishedWithResult(true, {}, featureI);
        return;
    }
    HelperOperations::remove(request.sent, helpToolCleanManager, featureI);
}

void CleanServices::cleanHalves(qint64 featureI, const QList<DeleteInfo> &inProcess, const QList<DeleteInfo> &helper,
                                const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                const DeedCondition &condition)
{
    if (helper.isEmpty()) {
        deleteDetailInfo(inProcess, helpToolCleanManager, condition);
        return;
    }
    if (!inProcess.isEmpty()) {
        helpToolCleanManager->doubleCleanMode = true;
        deleteDetailInfo(inProcess, helpToolCleanManager, condition);
    }
    // Only after the in-process half, so the two never overlap.
    helpToolDeleteDetailInfo(featureI, helper, helpToolCleanManager, condition);
}

QList<CategoryInfo> CleanServices::pruned(QList<CategoryInfo> categories,
                                          const std::function<void(DetailInfo &record)> &keptParent)
{
    std::stable_sort(categories.begin(), categories.end(),
                     [](const CategoryInfo &a, const CategoryInfo &b) { return a.finder < b.finder; });
    const auto byFindex = [](const DetailInfoRef &a, const DetailInfoRef &b) { return a->findex < b->findex; };
    const auto removed = [](const DetailInfoRef &d) { return d->removeFromCategory; };
    for (CategoryInfo &category : categories) {
        std::stable_sort(category.details.begin(), category.details.end(), byFindex);
        category.details.removeIf(removed);
        for (const DetailInfoRef &record : std::as_const(category.details)) {
            if (record->children.isEmpty())
                continue;
            QList<DetailInfoRef> children = record->children;
            std::stable_sort(children.begin(), children.end(), byFindex);
            children.removeIf(removed);
            record->children = children;
            keptParent(*record);
        }
    }
    return categories;
}

void CleanServices::removeCategory(HelpToolCleanManager &helpToolCleanManager)
{
    const auto renumber = [](const QList<DetailInfoRef> &list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            list.at(i)->findex = i;
            list.at(i)->hashValue = i;
        }
    };
    QList<CategoryInfo> categories =
        pruned(helpToolCleanManager.categoryInfo, [&](DetailInfo &record) { renumber(record.children); });
    for (const CategoryInfo &category : std::as_const(categories))
        renumber(category.details);
    helpToolCleanManager.categoryInfo = categories;
}
