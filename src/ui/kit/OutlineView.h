#pragma once

#include "ui/kit/CellHost.h"

#include <QTreeView>

class ListDataSource;

// The item outline of the result screens over a kit list (an
// OutlineDataSource): rows are the list's cells on the list's row views,
// at the list's heights; every control inside a row takes its click at
// once, without the row being selected first.
class OutlineView : public QTreeView
{
    Q_OBJECT
public:
    explicit OutlineView(QWidget *parent = nullptr);

    void registerCellView(const QString &identifier, CellHost::Factory factory);
    QWidget *makeView(const QString &identifier, QObject *owner);
    // The index of the row whose cell holds `view` (in a control's action).
    QModelIndex indexForView(const QWidget *view) const;
    int rowForView(const QWidget *view) const;

    void reloadData();
    void setDataSource(QAbstractItemModel *model);
    ListDataSource *dataSource() const;

    virtual bool validateProposedFirstResponder(QWidget *responder, QEvent *event);

    CellHost *cellHost() const { return m_host; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    CellHost *m_host;
};
