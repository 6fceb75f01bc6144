/*
 * Supplies a table with category rows: it keeps the full list beside a filtered and sorted copy,
 * fills a cell from that copy for each row asked for, and passes clicks to the owner. Row numbers
 * index the filtered copy, not the full list. A reload replaces the full list, filters it again
 * and, in one variant, sorts the result. The owner holds the current row, but looks recorded by
 * clicks take precedence until shownRowsChanged clears them.
 */
#include "ui/kit/DetailCategoryDD.h"

#include "core/ByteCount.h"
#include "core/OrderlyStop.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

DetailCategoryCellView::DetailCategoryCellView(QWidget *parent) : TableCellView(parent)
{
    // The order matters for stacking: the size label is made last and so lies above the title,
    // which may reach under it.
    celloutlets::make(this, leftSelectView, stateBtn, imageViews, titleTextField, sizeTextField);
}

void DetailCategoryCellView::layoutSubviews()
{
    stateBtn->setGeometry(16, (height() - 22) / 2, 22, 22);
    layoutCategoryRow(this, leftSelectView, imageViews, titleTextField, sizeTextField, {46, 88, 84, 16, 20});
}

void layoutCategoryRow(QWidget *cell, View *bar, ImageView *image, QLabel *title, QLabel *size,
                       const CategoryRowFrames &frames)
{
    const int h = cell->height();
    const int w = cell->width();
    bar->setGeometry(0, 0, 4, h);
    image->setGeometry(frames.imageX, (h - 32) / 2, 32, 32);
    // The title takes the room the size's own text leaves, so a longer
    // name beside a short size is not cut.
    int sizeRoom = frames.sizeWidth;
    // The title may grow into the unused part of the size label. If the frame allows 84 pixels and
    // the text needs 50, the title gains 34; an empty text still reserves the full 84, and a wider
    // text counts as 84 at most.
    if (size) {
        size->setGeometry(qMax(0, w - frames.sizeWidth - frames.sizeMargin), 0, frames.sizeWidth, h);
        if (!size->text().isEmpty())
            sizeRoom = qMin(frames.sizeWidth, size->fontMetrics().horizontalAdvance(size->text()));
    }
    // Without a size label the frame's size width stays reserved, and titleGap replaces the fixed
    // gap of 6. The lower bound of 0 below keeps a narrow cell from giving the title a negative
    // width.
    const int gap = size ? 6 : frames.titleGap;
    title->setGeometry(frames.titleX, 0, qMax(0, w - frames.titleX - sizeRoom - frames.sizeMargin - gap), h);
}

DetailCategoryDD::DetailCategoryDD(QList<CategoryInfo> categories, QString cellName,
                                   DetailCategoryDDProtocol *selectRow, QObject *parent)
    : TableDataSource(parent), categories(std::move(categories)), cellName(std::move(cellName)),
      byteString(&ByteCount::string), selectRow(selectRow)
{}

void DetailCategoryDD::reloadCategory(const QList<CategoryInfo> &categories)
{
    // Opened before the list is replaced, so the whole reload lies inside this scope, with the one
    // from filterCategory nested in it. The stored keyword is applied again, but the sort is not.
    ResetScope reset(*this);
    this->categories = categories;
    filterCategory(keyword);
}

void DetailCategoryDD::reloadCateogryAndSort(const QList<CategoryInfo> &categories)
{
    ResetScope reset(*this);
    this->categories = categories;
    filterCategory(keyword);
    // Sorting comes last because the filter rebuilds the copy from the full list and loses any
    // earlier order.
    sortData(sortDirection, sortBy);
}

void DetailCategoryDD::filterCategory(const QString &keyword)
{
    ResetScope reset(*this);
    this->keyword = keyword;
    filterCategories = listsemantics::filterCategories(categories, keyword);
}

void DetailCategoryDD::sortData(const QString &sortDirection, const QString &sortby)
{
    ResetScope reset(*this);
    this->sortDirection = sortDirection;
    sortBy = sortby;
    // Sorts only the shown copy in place; the full list keeps the order it was given in.
    listsemantics::sortCategories(filterCategories, sortDirection, sortby);
}

void DetailCategoryDD::updateCellView(bool isSelect, DetailCategoryCellView *cell, int row)
{
    // The outlets are used unchecked below, so this relies on orderlyStop not returning. The check
    // box is tested in viewFor, which uses it first.
    if (!cell->leftSelectView || !cell->titleTextField || !cell->imageViews || !cell->sizeTextField)
        zentidy::orderlyStop(QStringLiteral("the category cell \"%1\" lacks an outlet").arg(cellName));
    // The row must be within the filtered copy; viewFor tests this before it calls.
    const CategoryInfo &category = filterCategories.at(row);

    paintSelectionBar(cell->leftSelectView, isSelect);

    cell->titleTextField->setText(SwitchLanguageService::getLocalString(category.title));
    styleTitle(cell->titleTextField, isSelect, Qt::AlignLeft);

    // A category's own picture looks the same selected or not. A named one switches to the name
    // with "c" in front, so "music" becomes "cmusic" on a selected row.
    if (category.realImage)
        cell->imageViews->setImage(Images::fromRef(*category.realImage));
    else
        cell->imageViews->setImage(Images::named(isSelect ? QStringLiteral("c") + category.image : category.image));

    cell->sizeTextField->setText(byteString(category.size));
    styleSize(cell->sizeTextField, isSelect, Qt::AlignRight);
    // The title's room follows the size's text and font.
    cell->layoutSubviews();
}

int DetailCategoryDD::numberOfRows(TableView *) const
{
    return int(filterCategories.size());
}

double DetailCategoryDD::heightOfRow(TableView *, int)
{
    return 60;
}

int DetailCategoryDD::currentIndex() const
{
    // Without an owner, row 0 counts as the current one.
    return selectRow ? selectRow->currentCategoryIndex() : 0;
}

QWidget *DetailCategoryDD::viewFor(TableView *tableView, int row)
{
    if (row < 0 || row >= filterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<DetailCategoryCellView *>(tableView->makeView(cellName, this));
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the category list has no cell \"%1\" of its class").arg(cellName));
    if (!cell->stateBtn)
        zentidy::orderlyStop(QStringLiteral("the category cell \"%1\" lacks its check box").arg(cellName));
    // The same cell is filled for row after row, so each value has to be written every time, or
    // the previous row's would remain.
    cell->stateBtn->setState(shownState(filterCategories.at(row)));
    const auto clicked = m_clickedLooks.constFind(row);
    updateCellView(clicked != m_clickedLooks.constEnd() ? *clicked : row == currentIndex(), cell, row);
    return cell;
}

bool DetailCategoryDD::shouldSelectRow(TableView *tableView, int row)
{
    // Read before the owner is told, because that call moves the current index. With row 2
    // current, a click on row 5 records 5 as selected and 2 as unselected, and viewFor then draws
    // both that way whatever index the owner reports.
    const int current = currentIndex();
    m_clickedLooks.insert(row, true);
    if (current != row && current >= 0 && current < filterCategories.size())
        m_clickedLooks.insert(current, false);
    tellOwnerOfClick(tableView, row);
    return true;
}

void DetailCategoryDD::tellOwnerOfClick(TableView *tableView, int row)
{
    // The index is written before the event fires, so a handler that asks the owner for the
    // current category gets the new one.
    if (selectRow)
        selectRow->setCurrentCategoryIndex(row);
    if (categoryClickEvent)
        categoryClickEvent(row);
    // Both the old and the new row change their look, so the whole viewport is repainted.
    if (tableView)
        tableView->viewport()->update();
}

void DetailCategoryDD::paintSelectionBar(View *bar, bool isSelect)
{
    bar->setWantsLayer(true);
    bar->layer()->backgroundColor = isSelect
        ? UIInfo::nsColor(QStringLiteral("detail_category_select_leftselectview_color"))
        : QColor(Qt::transparent);
    bar->update();
}

void DetailCategoryDD::styleTitle(QLabel *title, bool isSelect, Qt::Alignment alignment)
{
    UIUtil::setTextAttribute(title,
                             UIInfo::nsMyUI(isSelect ? QStringLiteral("detail_category_title_font")
                                                     : QStringLiteral("detail_category_title_unselect_font")),
                             alignment);
}

void DetailCategoryDD::styleSize(QLabel *size, bool isSelect, Qt::Alignment alignment)
{
    UIUtil::setTextAttribute(size,
                             UIInfo::nsMyUI(isSelect ? QStringLiteral("detail_category_size_select_font")
                                                     : QStringLiteral("detail_category_size_font")),
                             alignment);
}

std::unique_ptr<RowView> DetailCategoryDD::rowViewForRow(TableView *, int)
{
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor(QStringLiteral("detail_category_select_color")));
    return rowView;
}

QString DetailCategoryDD::textOfRow(int row) const
{
    return row >= 0 && row < filterCategories.size()
        ? SwitchLanguageService::getLocalString(filterCategories.at(row).title)
        : QString();
}

QString DetailCategoryDD::toolTipOfRow(int row) const
{
    return textOfRow(row);
}

QString DetailCategoryDD::identityOfRow(int row) const
{
    if (row < 0 || row >= filterCategories.size())
        return {};
    const CategoryInfo &category = filterCategories.at(row);
    // Uses the untranslated title, so the identity survives a language switch as well as a new
    // sort order. A finder value of 3 with the title "Cache" gives "3:Cache".
    return QString::number(category.finder) + QLatin1Char(':') + category.title;
}

void DetailCategoryDD::shownRowsChanged()
{
    // The looks are stored by row number, and after a change the same number may stand for another
    // category.
    m_clickedLooks.clear();
}
