/*
 * Lays out and fills the category list of the maintenance workspace. A reload takes the new
 * categories, filters them by the current keyword and leaves them in the order given, as sorting
 * is overridden to do nothing. Each row is built by the base class, then loses its size text if
 * its kind holds no items, and is laid out again so the title can use the room.
 */
#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"

#include "ui/kit/CellHost.h"

#include <QFontMetrics>
#include <QLabel>

void MaintenanceCategoryCellView::layoutSubviews()
{
    DetailCategoryCellView::layoutSubviews();
    if (!titleTextField || !sizeTextField)
        return;
    const int h = height();
    const int right = std::max(0, width() - 16);
    int sizeWidth = 0;
    if (!sizeTextField->isHidden()) {
        // The list elides what does not fit within the gutter it keeps.
        sizeWidth =
            QFontMetrics(sizeTextField->font()).horizontalAdvance(sizeTextField->text()) + CellHost::kTextGutter + 4;
        // At width 300 a size needing 60 starts at 224; a title starting at 50 then gets 284 - 50
        // - 68 = 166. With the size hidden it gets 234.
        sizeTextField->setGeometry(right - sizeWidth, 0, sizeWidth, h);
    }
    const int left = titleTextField->x();
    titleTextField->setWordWrap(true);
    titleTextField->setGeometry(left, 0, std::max(0, right - left - (sizeWidth ? sizeWidth + 8 : 0)), h);
}

void MaintenanceRootLeftCategoryDD::reloadCategory(const QList<CategoryInfo> &categories)
{
    ResetScope reset(*this);
    this->categories = categories;
    filterCategory(keyword);
    sortData(sortDirection, sortBy);
}

void MaintenanceRootLeftCategoryDD::sortData(const QString &, const QString &)
{
    // The registry's order is the list's order.
}

QWidget *MaintenanceRootLeftCategoryDD::viewFor(TableView *tableView, int row)
{
    QWidget *view = DetailCategoryDD::viewFor(tableView, row);
    if (auto *cell = qobject_cast<DetailCategoryCellView *>(view); cell && cell->sizeTextField) {
        // Rows count the filtered list, so the kind must be looked up there and not in categories.
        const CategoryKind kind = filterCategories.at(row).type;
        cell->sizeTextField->setVisible(kind != CategoryKind::Sleep && kind != CategoryKind::Battery
                                        && kind != CategoryKind::DNS);
        // The title's width depends on whether the size is hidden, so the layout has to follow the
        // visibility change.
        cell->layoutSubviews();
    }
    return view;
}
