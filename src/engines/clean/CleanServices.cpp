#include "engines/clean/CleanServices.h"

#include "core/DispatchQueue.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "engines/operations/HelperOperations.h"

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

CheckedRemoval::Result CleanServices::removeRecord(const DetailInfo &item)
{
    const QByteArray path = itemBytes(item.url);
    if (!item.seen && !path.startsWith('/'))
        return {CheckedRemoval::Outcome::Skipped, CheckedRemoval::Reason::Gone, 0}; // names nothing
    return CheckedRemoval::remove(path, item.seen, expectOf(item.url, false, item.kind == DetailKind::File));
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

bool CleanServices::removeTrashInfo(const QByteArray &entry, qint64 *freed)
{
    const std::optional<QByteArray> info = trashInfoOf(entry);
    if (!info)
        return true;
    const qsizetype slash = info->lastIndexOf('/');
    const QByteArray infoFolder = info->left(slash);
    const QByteArray name = info->mid(slash + 1);
    // The info folder and the file are both reached without following a link.
    const int folder = CheckedRemoval::openFolder(infoFolder);
    if (folder < 0)
        return true;
    std::optional<SeenStat> seen = SeenStat::at(folder, name.constData());
    ::close(folder);
    if (!seen || (seen->type & S_IFMT) != S_IFREG)
        return true;
    // The file just looked at, and no other, goes by the one road.
    seen->path = *info;
    const CheckedRemoval::Result result = CheckedRemoval::remove(*seen);
    if (freed)
        *freed += result.freed;
    const bool kept = !result.removed() && !result.skipped()
        && (result.error == EACCES || result.error == EPERM || result.error == EROFS);
    return !kept;
}

QByteArray CleanServices::trashEntryPath(const DetailInfo &item)
{
    return item.seen ? item.seen->path : itemBytes(item.url);
}

bool CleanServices::removeTrashInfo(const DetailInfo &item, qint64 *freed)
{
    return !item.trashEntry || removeTrashInfo(trashEntryPath(item), freed);
}

QString CleanServices::absoluteString(const QUrl &url)
{
    return QString::fromLatin1(url.toEncoded());
}

void CleanServices::cleanModule(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                const CleanServiceRef &cleanService)
{
    DispatchQueue::global()->async([featureI, categoryInfo, cleanService] {
        QList<DeleteInfo> inProcess;
        QList<DeleteInfo> helper;
        auto manager = HelpToolCleanManager::create(cleanService, categoryInfo);
        const auto queue = [&](const DetailInfoRef &item, qint64 ci, qint64 di, std::optional<qint64> childrenI) {
            if (item->state != 1)
                return;
            (item->canModify ? inProcess : helper).append(DeleteInfo(ci, di, childrenI, item));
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
        cleanHalves(featureI, inProcess, helper, manager);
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
        if (resolved && condition && !condition(*resolved)) {
            lastFailed.insert(info.ci, info);
            if (info.childrenI)
                manager.percent(step);
            continue;
        }
        const CheckedRemoval::Result result = resolved ? removeRecord(*resolved->item) : CheckedRemoval::Result{};
        if (result.removed()) {
            // The trash's bookkeeping goes with its entry, and its blocks count as cleaned too.
            qint64 infoFreed = 0;
            removeTrashInfo(*resolved->item, &infoFreed);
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
        if (result.skippedAsChanged())
            manager.itemSkipped();
        else if (resolved && !result.skipped())
            manager.inProcessItemStayed();
        // Its row lists what it holds now, not what the scan saw.
        if (resolved && (result.skippedAsChanged() || result.reason == CheckedRemoval::Reason::HoldsMount))
            manager.itemLeft(resolved->record, resolved->item);
        if (resolved && result.reason == CheckedRemoval::Reason::HoldsMount) {
            QString path = localFilePath(resolved->item->url);
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            manager.heldMount(path);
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

void CleanServices::helpToolDeleteDetailInfo(qint64 featureI, const QList<DeleteInfo> &helpToolDelete,
                                             const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                             const DeedCondition &condition)
{
    HelpToolCleanManager &manager = *helpToolCleanManager;
    manager.helpToolDeleteCategory = helpToolDelete;
    QHash<QString, QList<DeleteInfo>> entriesByKey;
    Folders request;
    for (const DeleteInfo &info : helpToolDelete) {
        // Only the item the user checked, where the entry says it is, goes out.
        const auto resolved = resolve(manager.categoryInfo, info);
        if (!resolved)
            continue;
        const QByteArray path = itemBytes(resolved->item->url);
        if (!path.startsWith('/'))
            continue;
        // The app looks first: what is no longer the listed item stays listed.
        // (One already gone is still asked for, and answered as not removed.)
        if (checkRecord(*resolved->item).skippedAsChanged()) {
            manager.itemSkipped();
            manager.itemLeft(resolved->record, resolved->item);
            continue;
        }
        if (condition && !condition(*resolved))
            continue;
        const QString key = HelperOperations::key(path);
        QList<qint64> indices{info.ci, info.di};
        if (info.childrenI)
            indices.append(*info.childrenI);
        // One row comes back per path; it answers for every item listed under it.
        if (!request.contains(key))
            request.insert(key, indices);
        entriesByKey[key].append(info);
    }
    manager.setHelperRequest(entriesByKey, request);
    if (request.isEmpty()) {
        manager.finishedWithResult(true, {}, featureI);
        return;
    }
    HelperOperations::remove(request, helpToolCleanManager, featureI);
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
