#pragma once

#include "ui/kit/KitItemView.h"

#include <QTreeView>

// The item outline of the result screens over a kit list (an
// OutlineDataSource): rows are the list's cells on the list's row views,
// at the list's heights; every control inside a row takes its click at
// once, without the row being selected first.
class OutlineView : public KitItemView<QTreeView>
{
    Q_OBJECT
public:
    explicit OutlineView(QWidget *parent = nullptr);

    bool validateProposedFirstResponder(QWidget *responder, QEvent *event) override;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};
