#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"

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
        const CategoryKind kind = filterCategories.at(row).type;
        cell->sizeTextField->setVisible(kind != CategoryKind::Sleep && kind != CategoryKind::Battery
                                        && kind != CategoryKind::DNS);
    }
    return view;
}
