/*
 * Builds and paints the rows of the category list. viewFor obtains a cell from the table and
 * passes it to updateCellView, with the selected look decided by comparing the row to
 * currentIndex(). shouldSelectRow reports the click and asks for a repaint, but stores no
 * selection itself.
 */
#include "ui/wifi/WiFiDetailCategoryDD.h"

#include "core/OrderlyStop.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

MaintenanceRootTableCellView::MaintenanceRootTableCellView(QWidget *parent) : TableCellView(parent)
{
    leftSelectView = new View(this);
    imageViews = new ImageView(this);
    titleTextField = new QLabel(this);
}

void MaintenanceRootTableCellView::layoutSubviews()
{
    layoutCategoryRow(this, leftSelectView, imageViews, titleTextField, nullptr, {20, 64, 0, 0, 16});
}

void WiFiDetailCategoryDD::updateCellView(bool isSelect, MaintenanceRootTableCellView *cell, int row)
{
    // The outlets are QPointers and turn null when their widget is destroyed, so they are checked
    // before the first use below.
    if (!cell || !cell->leftSelectView || !cell->titleTextField || !cell->imageViews)
        zentidy::orderlyStop(QStringLiteral("the category cell \"%1\" lacks an outlet").arg(cellName));
    const CategoryInfo &category = filterCategories.at(row);
    // A realImage is the same in both states. Otherwise the selected row puts "c" before the image
    // name: "disk" would become "cdisk".
    const QIcon image = category.realImage
        ? Images::fromRef(*category.realImage)
        : Images::named(isSelect ? QStringLiteral("c") + category.image : category.image);
    cell->imageViews->setImage(image);
    DetailCategoryDD::paintSelectionBar(cell->leftSelectView, isSelect);
    cell->titleTextField->setText(SwitchLanguageService::getLocalString(category.title));
    DetailCategoryDD::styleTitle(cell->titleTextField, isSelect, Qt::AlignLeft);
}

QWidget *WiFiDetailCategoryDD::viewFor(TableView *tableView, int row)
{
    // updateCellView indexes filterCategories without a check of its own, so a row outside the
    // list must end here.
    if (row < 0 || row >= filterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<MaintenanceRootTableCellView *>(tableView->makeView(cellName, this));
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the category list has no cell \"%1\" of its class").arg(cellName));
    updateCellView(row == currentIndex(), cell, row);
    return cell;
}

bool WiFiDetailCategoryDD::shouldSelectRow(TableView *tableView, int row)
{
    // The owner keeps the current row: the looks follow it on the repaint.
    if (categoryClickEvent)
        categoryClickEvent(row);
    // The repaint comes after the callback, by which time the owner can have moved its current
    // row.
    if (tableView)
        tableView->viewport()->update();
    return true;
}
