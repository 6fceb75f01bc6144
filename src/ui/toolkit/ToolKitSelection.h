#pragma once

#include "core/FeatureInfo.h"
#include "ui/clean/CleanSelection.h"

#include <QList>

// The list rules of the toolkit screens, over the records alone: the
// select-all headers, the item header's click, the category marks and sizes
// after a clean, and the size sums. Where a rule is the cleaning screens'
// one, it is CleanSelection's.
//
// Marks: 1 on, 0 off, -1 mixed. Items are addressed by their position in
// their category.
class ToolKitSelection
{
public:
    ToolKitSelection() = delete;

    using Header = CleanSelection::Header;
    using SizeAndCount = CleanSelection::SizeAndCount;

    // Over the items of the category at `cateFinder` (none when there is no
    // such category).
    static Header itemHeader(const QList<CategoryInfo> &categories, qint64 cateFinder)
    {
        return CleanSelection::itemHeader(categories, cateFinder);
    }
    // Over the categories' own marks.
    static Header categoryHeader(const QList<CategoryInfo> &categories)
    {
        return CleanSelection::categoryHeader(categories);
    }

    // The item header clicked to `state`: every item of the category and
    // every child of those items takes it, and so does the category when it
    // has items. Nothing changes for a position outside the list.
    static void itemHeaderClick(QList<CategoryInfo> &categories, qint64 categoryFinder, int state);

    // Each category's mark from its items' own marks (children are not
    // looked at: all on 1, any mixed -1, all off or none 0, on and off
    // together -1) and its size from its items' sizes.
    static QList<CategoryInfo> updateLeftCategoryState(QList<CategoryInfo> finishCategory);

    static qint64 getTotalSizeInCategory(const QList<CategoryInfo> &category)
    {
        return CleanSelection::getTotalSizeInCategory(category);
    }
    static SizeAndCount getTotalSizeAndFileNumberInCategory(const QList<CategoryInfo> &category)
    {
        return CleanSelection::getTotalSizeAndFileNumberInCategory(category);
    }
    // Checked items, and the checked children of mixed items.
    static SizeAndCount getSelectSizeInCategory(const QList<CategoryInfo> &category)
    {
        return CleanSelection::getSelectSizeInCategory(category);
    }
};
