#include "engines/clean/CleanServices.h"

#include "core/DispatchQueue.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "privileged/XPCUtil.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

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

bool CleanServices::removeItem(const QUrl &url)
{
    const QString path = handleURLToString(url);
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(encoded.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(encoded.constData()) == 0;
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
                                     const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager)
{
    HelpToolCleanManager &manager = *helpToolCleanManager;
    const float step = deleteInfos.isEmpty() ? 0.0f : 1.0f / float(deleteInfos.size());
    QHash<qint64, DeleteInfo> lastFailed; // per category
    for (const DeleteInfo &info : deleteInfos) {
        const auto resolved = resolve(manager.categoryInfo, info);
        if (resolved && removeItem(resolved->item->url)) {
            resolved->item->removeFromCategory = true;
            manager.progress(resolved->item->size, absoluteString(resolved->item->url));
            manager.percent(step);
            continue;
        }
        lastFailed.insert(info.ci, info);
        if (info.childrenI)
            manager.percent(step);
    }
    for (const DeleteInfo &info : std::as_const(lastFailed)) {
        if (const auto resolved = resolve(manager.categoryInfo, info))
            resolved->record->removeFromCategory = false;
    }
    manager.finished();
}

void CleanServices::helpToolDeleteDetailInfo(qint64 featureI, const QList<DeleteInfo> &helpToolDelete,
                                             const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager)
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
        const QString key = handleURLToString(resolved->item->url);
        if (!key.startsWith(QLatin1Char('/')))
            continue;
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
    XPCUtil::main()->operation(request, helpToolCleanManager, HelperProtocol::code(OperationType::Delete), featureI);
}

void CleanServices::cleanHalves(qint64 featureI, const QList<DeleteInfo> &inProcess, const QList<DeleteInfo> &helper,
                                const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager)
{
    if (helper.isEmpty()) {
        deleteDetailInfo(inProcess, helpToolCleanManager);
        return;
    }
    if (!inProcess.isEmpty()) {
        helpToolCleanManager->doubleCleanMode = true;
        deleteDetailInfo(inProcess, helpToolCleanManager);
    }
    // Only after the in-process half, so the two never overlap.
    helpToolDeleteDetailInfo(featureI, helper, helpToolCleanManager);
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
