#pragma once

#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"

// The uninstaller's application list: one row per application with its
// check box, icon, title and size. A search keeps the applications whose
// title holds the term (their records untouched, empty ones too); nothing
// is sorted. An application without records gets no row cell.
class UninstallerDetailCategoryDD : public DetailCategoryDD
{
public:
    using DetailCategoryDD::DetailCategoryDD;

    void filterCategory(const QString &keyword) override;
    void updateCellView(bool isSelect, DetailCategoryCellView *cell, int row) override;
    QWidget *viewFor(TableView *tableView, int row) override;

    // The icon of the application's first record (its bundle or entry),
    // else the category's named image.
    static QIcon iconOf(const CategoryInfo &category);
};

// The uninstaller's file outline: the item outline whose reload keeps the
// records in the order given (a sort lasts until the next reload).
class UninstallerDetailDetailDD : public DetailDetailDD
{
public:
    using DetailDetailDD::DetailDetailDD;

    void reloadDetails(const QList<DetailInfoRef> &details) override;
};
