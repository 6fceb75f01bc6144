#pragma once

#include "engines/ntfs/USBModels.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>

class ImageView;
class View;

// One disk row: icon, name, free space and the bar of the current row.
class USBDetailCategoryCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit USBDetailCategoryCellView(QWidget *parent = nullptr);

    QPointer<ImageView> imageViews;
    QPointer<QLabel> titleTextField;
    QPointer<QLabel> sizeTextField;
    QPointer<View> leftSelectView;

    void layoutSubviews() override;
};

// The NTFS disk list: the page's volume records in the order given, no
// search and no sort. A click makes the row the page's current disk.
class USBDetailCategoryDD : public DetailCategoryDD
{
public:
    USBDetailCategoryDD(QList<CategoryInfo> categories, QString cellName, DetailCategoryDDProtocol *selectRow,
                        QObject *parent = nullptr);

    QList<USBModelsRef> nFilterCategories;

    virtual void reloadCategory(const QList<USBModelsRef> &categories);
    virtual void updateCellView(bool isSelect, USBDetailCategoryCellView *cell, int row);

    int numberOfRows(TableView *tableView) const override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    QString textOfRow(int row) const override;
    QString toolTipOfRow(int row) const override;
    QString identityOfRow(int row) const override;
};

// The NTFS file outline: the item outline in the order given, without
// sizes (entries of a volume are listed unsized).
class USBDetailDetailDD : public DetailDetailDD
{
public:
    using DetailDetailDD::DetailDetailDD;

    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;
};
