#pragma once

#include "ui/kit/DetailCategoryDD.h"

// A plain category row: icon, title and the selection bar at its left edge.
class MaintenanceRootTableCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit MaintenanceRootTableCellView(QWidget *parent = nullptr);

    QPointer<ImageView> imageViews;
    QPointer<QLabel> titleTextField;
    QPointer<View> leftSelectView;

    void layoutSubviews() override;
};

// The Wi-Fi page's category list: one row per category of the feature, the
// owner's current row in the selected look. A pick restyles the rows and is
// reported to the owner, which keeps the current row.
class WiFiDetailCategoryDD : public DetailCategoryDD
{
public:
    using DetailCategoryDD::DetailCategoryDD;

    virtual void updateCellView(bool isSelect, MaintenanceRootTableCellView *cell, int row);

    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
};
