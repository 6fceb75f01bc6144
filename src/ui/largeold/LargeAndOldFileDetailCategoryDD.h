#pragma once

#include "ui/duplicates/DuplicateDetailDD.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>

#include <functional>

class CheckBtn;
class View;

// The category row of the large-and-old and similar-picture lists: check
// box, title and byte total, with the bar at its left edge marking the
// current row. No icon.
class LargeAndOldFileDetailCategoryCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit LargeAndOldFileDetailCategoryCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> stateBtn;
    QPointer<QLabel> titleTextField;
    QPointer<QLabel> sizeTextField;
    QPointer<View> leftSelectView;

    void layoutSubviews() override;
};

// Shared by the large-and-old screen and the similar-picture group list:
// rows drawn in the cell above, the current one in the selected look.
// `localised` says whether titles are text keys (categories) or names
// taken as they are (picture groups).
void fillLargeAndOldCategoryCell(LargeAndOldFileDetailCategoryCellView *cell, const CategoryInfo &category,
                                 bool isSelect, bool localised, const std::function<QString(qint64)> &byteString);

// The large-and-old category list: the duplicate list's rows and height,
// its rows made of the cell above.
class LargeAndOldFileDetailCategoryDD : public DuplicateDetailCategoryDD
{
public:
    using DuplicateDetailCategoryDD::DuplicateDetailCategoryDD;

    using DuplicateDetailCategoryDD::updateCellView;
    virtual void updateCellView(bool isSelect, LargeAndOldFileDetailCategoryCellView *cell, int row);

    QWidget *viewFor(TableView *tableView, int row) override;
};
