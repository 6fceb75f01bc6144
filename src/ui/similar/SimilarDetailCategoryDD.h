#pragma once

#include "ui/kit/DetailCategoryDD.h"

class LargeAndOldFileDetailCategoryCellView;

// The group list of the similar-picture screen: one row per group with its
// box, title and size, drawn in the large-and-old category cell. A search
// keeps the groups whose title holds the keyword; the pictures inside a
// group are not looked at.
class SimilarDetailCategoryDD : public DetailCategoryDD
{
public:
    using DetailCategoryDD::DetailCategoryDD;

    void filterCategory(const QString &keyword) override;
    using DetailCategoryDD::updateCellView;
    virtual void updateCellView(bool isSelect, LargeAndOldFileDetailCategoryCellView *cell, int row);

    double heightOfRow(TableView *tableView, int row) override;
    QWidget *viewFor(TableView *tableView, int row) override;
};
