/*
 * Strips a table view down to a plain list: no headers or grid, the last column stretched to the
 * full width, and row heights taken from the contents.
 */
#include "ui/kit/TableView.h"

#include <QAbstractButton>
#include <QHeaderView>

TableView::TableView(QWidget *parent) : KitItemView<QTableView>(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setShowGrid(false);
    setWordWrap(false);
}

int TableView::hoveredRow() const
{
    const QModelIndex index = cellHost()->hoveredIndex();
    // The hovered index may be invalid, which becomes -1.
    return index.isValid() ? index.row() : -1;
}

bool TableView::validateProposedFirstResponder(QWidget *responder, QEvent *)
{
    // A null responder fails the cast and is refused like any widget that is not a button.
    return qobject_cast<QAbstractButton *>(responder) != nullptr;
}
