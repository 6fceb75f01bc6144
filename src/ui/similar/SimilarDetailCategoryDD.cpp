/*
 * Filters the groups by title and fills a cell for a visible row. Drawing reads filterCategories,
 * not categories, so a row number counts visible groups and can change meaning with a search. The
 * full list stays intact, and an empty keyword brings it back.
 */
#include "ui/similar/SimilarDetailCategoryDD.h"

#include "core/OrderlyStop.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/TableView.h"
#include "ui/largeold/LargeAndOldFileDetailCategoryDD.h"

void SimilarDetailCategoryDD::filterCategory(const QString &keyword)
{
    // Held until either way out, so the rows are replaced entirely within its lifetime.
    ResetScope reset(*this);
    this->keyword = keyword;
    if (keyword.isEmpty()) {
        filterCategories = categories;
        return;
    }
    filterCategories.clear();
    for (const CategoryInfo &group : categories)
        if (group.title.contains(keyword, Qt::CaseInsensitive))
            filterCategories.append(group);
}

void SimilarDetailCategoryDD::updateCellView(bool isSelect, LargeAndOldFileDetailCategoryCellView *cell, int row)
{
    // A group's title is a file name, shown as it is.
    fillLargeAndOldCategoryCell(cell, filterCategories.at(row), isSelect, false, byteString);
}

double SimilarDetailCategoryDD::heightOfRow(TableView *, int)
{
    return 60;
}

QWidget *SimilarDetailCategoryDD::viewFor(TableView *tableView, int row)
{
    // A row asked for after a search has shortened the list gets no cell.
    if (filterCategories.isEmpty() || row < 0 || row >= filterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<LargeAndOldFileDetailCategoryCellView *>(tableView->makeView(cellName, this));
    if (!cell || !cell->stateBtn)
        zentidy::orderlyStop(QStringLiteral("the group list has no cell \"%1\" of its class").arg(cellName));
    cell->stateBtn->setState(filterCategories.at(row).state);
    updateCellView(row == currentIndex(), cell, row);
    return cell;
}
