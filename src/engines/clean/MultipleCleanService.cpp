#include "engines/clean/MultipleCleanService.h"

#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/HelpToolCleanManager.h"

#include <QSet>

#include <functional>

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
                                                      const CleanServiceRef &cleanService)
{
    clean(featureI, categoryInfo, cleanService, [](const QList<CategoryInfo> &categories, WorkLists &lists) {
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
                qsizetype checked = 0;
                for (const DetailInfoRef &copy : record->children) {
                    if (lists.queue(copy, category.finder, record->findex, copy->findex)) {
                        queued.insert(record->findex);
                        ++checked;
                    }
                }
                // Every copy checked: the group itself goes too.
                if (checked == record->children.size())
                    lists.inProcess.append(DeleteInfo(category.finder, record->findex, std::nullopt, record));
            }
        }
    });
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
        for (const CategoryInfo &category : categories) {
            for (qsizetype i = 0; i < category.details.size(); ++i)
                lists.queue(category.details.at(i), category.finder, i, std::nullopt);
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
