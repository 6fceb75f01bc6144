#pragma once

#include "ui/kit/CellHost.h"

#include <QTableView>

class ListDataSource;

// A one-column table over a kit list (a TableDataSource): rows are the
// list's cells, painted on the list's row views, at the list's heights.
// Screens register the cells their lists ask for, as an interface file
// would hold them, and connect the cells' controls to themselves; in such
// an action `rowForView(sender)` tells the row.
class TableView : public QTableView
{
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);

    void registerCellView(const QString &identifier, CellHost::Factory factory);
    QWidget *makeView(const QString &identifier, QObject *owner);
    int rowForView(const QWidget *view) const;
    // A row whose cell the pointer is over, or -1.
    int hoveredRow() const;

    // Shows the list's current rows (lists never redraw by themselves).
    void reloadData();
    void setDataSource(QAbstractItemModel *model);
    ListDataSource *dataSource() const;

    // Whether a control inside a row takes a click at once, without the
    // row being selected: buttons do.
    virtual bool validateProposedFirstResponder(QWidget *responder, QEvent *event);

    CellHost *cellHost() const { return m_host; }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    CellHost *m_host;
};
