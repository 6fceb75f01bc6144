/*
 * Sets and sums up the check marks in a tool's category lists. A click on a header changes the
 * caller's list in place through Modules::updateState(), while the summary works on its own copy
 * and returns it.
 */
#include "ui/toolkit/ToolKitSelection.h"

#include "core/Modules.h"

void ToolKitSelection::itemHeaderClick(QList<CategoryInfo> &categories, qint64 categoryFinder, int state)
{
    // The finder is used as a position in the list, so values outside it are ignored.
    if (categoryFinder < 0 || categoryFinder >= categories.size())
        return;
    const qint64 count = categories.at(categoryFinder).details.size();
    for (qint64 i = 0; i < count; ++i) {
        Modules::updateState(state, categories, categoryFinder, i, -1);
        // An item without children keeps the derived mark of nothing: set it.
        Modules::updateState(state, categories, categoryFinder, i, std::nullopt);
    }
}

QList<CategoryInfo> ToolKitSelection::updateLeftCategoryState(QList<CategoryInfo> finishCategory)
{
    for (CategoryInfo &category : finishCategory) {
        qint64 size = 0, on = 0, off = 0, mixed = 0;
        for (const DetailInfoRef &item : category.details) {
            size += item->size;
            if (item->state == 1)
                ++on;
            else if (item->state == -1)
                ++mixed;
            else
                ++off;
        }
        const qint64 n = category.details.size();
        // The empty case must come first, or on == n would hold as 0 == 0 and mark an empty
        // category as chosen. With three items, two on and one off, neither count reaches 3 and
        // the state is -1.
        if (n == 0 || off == n)
            category.state = 0;
        else if (on == n)
            category.state = 1;
        else
            category.state = -1;
        category.size = size;
    }
    return finishCategory;
}
