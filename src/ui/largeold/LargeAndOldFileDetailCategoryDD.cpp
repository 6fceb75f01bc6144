/*
 * Builds and fills the rows of a category list: selection bar, check box, title and size.
 * `viewFor` fetches a cell by name, sets its check box and passes it to `updateCellView`, which
 * leaves the rest to the free function that other lists can share. That function does not touch
 * the check box, so a caller sets it separately.
 */
#include "ui/largeold/LargeAndOldFileDetailCategoryDD.h"

#include "core/OrderlyStop.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

LargeAndOldFileDetailCategoryCellView::LargeAndOldFileDetailCategoryCellView(QWidget *parent) : TableCellView(parent)
{
    celloutlets::make(this, leftSelectView, stateBtn, titleTextField, sizeTextField);
}

void LargeAndOldFileDetailCategoryCellView::layoutSubviews()
{
    const int h = height();
    leftSelectView->setGeometry(0, 0, 4, h);
    stateBtn->setGeometry(16, (h - 22) / 2, 22, 22);
    const int sizeWidth = 90;
    sizeTextField->setGeometry(qMax(0, width() - sizeWidth - 16), 0, sizeWidth, h);
    // At a width of 300 the title spans 50 to 190 and the size starts at 194, which leaves a 4
    // pixel gap.
    titleTextField->setGeometry(50, 0, qMax(0, width() - 50 - sizeWidth - 20), h);
}

void fillLargeAndOldCategoryCell(LargeAndOldFileDetailCategoryCellView *cell, const CategoryInfo &category,
                                 bool isSelect, bool localised, const std::function<QString(qint64)> &byteString)
{
    if (!cell->leftSelectView || !cell->titleTextField || !cell->sizeTextField)
        zentidy::orderlyStop(
            QStringLiteral("the category cell \"LargeAndOldFileDetailCategoryCellView\" lacks an outlet"));
    DetailCategoryDD::paintSelectionBar(cell->leftSelectView, isSelect);
    cell->titleTextField->setText(localised ? SwitchLanguageService::getLocalString(category.title) : category.title);
    DetailCategoryDD::styleTitle(cell->titleTextField, isSelect, Qt::AlignLeft | Qt::AlignVCenter);
    cell->sizeTextField->setText(byteString(category.size));
    DetailCategoryDD::styleSize(cell->sizeTextField, isSelect, Qt::AlignRight | Qt::AlignVCenter);
}

void LargeAndOldFileDetailCategoryDD::updateCellView(bool isSelect, LargeAndOldFileDetailCategoryCellView *cell,
                                                     int row)
{
    // The row is not checked here, so it must lie inside `filterCategories`; `viewFor` checks it
    // first.
    fillLargeAndOldCategoryCell(cell, filterCategories.at(row), isSelect, true, byteString);
}

QWidget *LargeAndOldFileDetailCategoryDD::viewFor(TableView *tableView, int row)
{
    // A row that the filtered list no longer has gets no widget, and `at` below stays in range.
    if (row < 0 || row >= filterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<LargeAndOldFileDetailCategoryCellView *>(tableView->makeView(cellName, this));
    // A cell of another class fails the cast and ends here too. `stateBtn` is tested here because
    // the fill function tests just the other three outlets.
    if (!cell || !cell->stateBtn)
        zentidy::orderlyStop(QStringLiteral("the category list has no cell \"%1\" of its class").arg(cellName));
    cell->stateBtn->setState(shownState(filterCategories.at(row)));
    updateCellView(row == currentIndex(), cell, row);
    return cell;
}
