/*
 * Supplies the rows of the NTFS disk list and adapts the detail outline beside it. reloadCategory
 * replaces nFilterCategories, and row count, cells, texts and identities are all read from that
 * list, so they stay in step. viewFor obtains a cell and updateCellView paints it for its
 * selection state. Rows out of range and null disk entries are tolerated: they give an unpainted
 * cell, no cell or an empty string.
 */
#include "ui/ntfs/USBDetailLists.h"

#include "core/ByteCount.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

USBDetailCategoryCellView::USBDetailCategoryCellView(QWidget *parent) : TableCellView(parent)
{
    leftSelectView = new View(this);
    imageViews = new ImageView(this);
    titleTextField = new QLabel(this);
    sizeTextField = new QLabel(this);
}

void USBDetailCategoryCellView::layoutSubviews()
{
    layoutCategoryRow(this, leftSelectView, imageViews, titleTextField, sizeTextField, {18, 60, 90, 12, 16});
}

// The categories passed here go to the base class; the rows this class shows come from
// nFilterCategories, which reloadCategory fills.
USBDetailCategoryDD::USBDetailCategoryDD(QList<CategoryInfo> categories, QString cellName,
                                         DetailCategoryDDProtocol *selectRow, QObject *parent)
    : DetailCategoryDD(std::move(categories), std::move(cellName), selectRow, parent)
{}

void USBDetailCategoryDD::reloadCategory(const QList<USBModelsRef> &categories)
{
    // The scope object lives until the function returns, so the list is replaced while the reset
    // is in force.
    ResetScope reset(*this);
    nFilterCategories = categories;
}

void USBDetailCategoryDD::updateCellView(bool isSelect, USBDetailCategoryCellView *cell, int row)
{
    // The cell is null when viewFor's cast fails, and a list entry may be null as well; both leave
    // without painting.
    if (!cell || row < 0 || row >= nFilterCategories.size() || !nFilterCategories.at(row))
        return;
    const USBModels &disk = *nFilterCategories.at(row);
    const QString size = byteString(disk.size);
    DetailCategoryDD::paintSelectionBar(cell->leftSelectView, isSelect);
    // A selected row uses a second picture, named by putting "c" before the disk's icon name:
    // "disk" becomes "cdisk".
    cell->imageViews->setImage(Images::named(isSelect ? QStringLiteral("c") + disk.icon : disk.icon));
    cell->titleTextField->setText(disk.name);
    DetailCategoryDD::styleTitle(cell->titleTextField, isSelect, Qt::AlignLeft);
    cell->sizeTextField->setText(size);
    DetailCategoryDD::styleSize(cell->sizeTextField, isSelect, Qt::AlignRight);
}

int USBDetailCategoryDD::numberOfRows(TableView *) const
{
    return int(nFilterCategories.size());
}

QWidget *USBDetailCategoryDD::viewFor(TableView *tableView, int row)
{
    if (row < 0 || row >= nFilterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<USBDetailCategoryCellView *>(tableView->makeView(cellName, this));
    updateCellView(row == currentIndex(), cell, row);
    return cell;
}

// Tells the owner about the click before the selection is allowed, and refuses no row.
bool USBDetailCategoryDD::shouldSelectRow(TableView *tableView, int row)
{
    tellOwnerOfClick(tableView, row);
    return true;
}

QString USBDetailCategoryDD::textOfRow(int row) const
{
    return row >= 0 && row < nFilterCategories.size() && nFilterCategories.at(row) ? nFilterCategories.at(row)->name
                                                                                   : QString();
}

QString USBDetailCategoryDD::toolTipOfRow(int row) const
{
    return textOfRow(row);
}

// The disk's id and not its name identifies a row, so two disks that share a name can still be
// told apart.
QString USBDetailCategoryDD::identityOfRow(int row) const
{
    return row >= 0 && row < nFilterCategories.size() && nFilterCategories.at(row) ? nFilterCategories.at(row)->diskId
                                                                                   : QString();
}

QWidget *USBDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    QWidget *view = DetailDetailDD::viewForItem(outlineView, item);
    // The base class builds and fills the cell, so the size is hidden afterwards. Other kinds of
    // view, and a null one, fail the cast and are returned unchanged.
    if (auto *cell = qobject_cast<DetailDetailCellView *>(view); cell && cell->sizeTextField)
        cell->sizeTextField->hide();
    return view;
}
