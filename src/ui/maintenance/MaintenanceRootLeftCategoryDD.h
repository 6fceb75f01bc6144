#pragma once

#include "ui/kit/DetailCategoryDD.h"

// A category row whose size takes only the room its text needs, so the
// longer maintenance titles ("System Launch Agents") show whole, on two
// lines when one is too short.
class MaintenanceCategoryCellView : public DetailCategoryCellView
{
    Q_OBJECT
public:
    using DetailCategoryCellView::DetailCategoryCellView;
    void layoutSubviews() override;
};

// The maintenance workspace's category list: the categories in registry
// order (no sort), each with its check box, icon and title; the size is
// hidden for the battery, keep-awake and DNS categories, which hold no items.
class MaintenanceRootLeftCategoryDD : public DetailCategoryDD
{
public:
    using DetailCategoryDD::DetailCategoryDD;

    void reloadCategory(const QList<CategoryInfo> &categories) override;
    void sortData(const QString &sortDirection, const QString &sortby) override;
    QWidget *viewFor(TableView *tableView, int row) override;
};
