/*
 * Answers Qt's model questions and the kit views' questions about a flat list by turning each
 * index into a row number and asking the row methods a subclass supplies. Counting passes a null
 * table view, so a subclass must be able to count without one; the cell, height, row view and
 * selection questions carry the asking view.
 */
#include "ui/kit/ListDataSource.h"

#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"

OutlineView *outlineViewOf(QAbstractItemView *view)
{
    return qobject_cast<OutlineView *>(view);
}

TableView *tableViewOf(QAbstractItemView *view)
{
    return qobject_cast<TableView *>(view);
}

TableDataSource::TableDataSource(QObject *parent) : ResettingModel<QAbstractListModel>(parent) {}

void TableDataSource::reloadViews()
{
    // The work happens as the scope ends: the outermost one compares `shape()` with the last
    // announced and then updates in place or resets.
    ResetScope change(*this);
}

int TableDataSource::rowCount(const QModelIndex &parent) const
{
    // Rows have no children; without this a tree-minded caller would find the whole list again
    // under each row.
    return parent.isValid() ? 0 : numberOfRows(nullptr);
}

QString TableDataSource::textOfRow(int) const
{
    return {};
}

QString TableDataSource::toolTipOfRow(int) const
{
    return {};
}

QString TableDataSource::identityOfRow(int) const
{
    return {};
}

QVariant TableDataSource::data(const QModelIndex &index, int role) const
{
    // The bound turns away an index kept from before the list shrank, so `textOfRow` and its kin
    // see only shown rows.
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case ListDataSource::IdentityRole: {
        const QString identity = identityOfRow(index.row());
        return identity.isEmpty() ? QVariant() : QVariant(identity);
    }
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return textOfRow(index.row());
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        const QString tip = toolTipOfRow(index.row());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default: return {};
    }
}

QList<quintptr> TableDataSource::shape() const
{
    const int count = numberOfRows(nullptr);
    QList<quintptr> out;
    out.reserve(count + 1);
    // Rows without an identity all hash alike: three of them replaced by three others give an
    // equal shape, hence an update in place.
    out << quintptr(count);
    for (int row = 0; row < count; ++row)
        out << quintptr(qHash(identityOfRow(row)));
    return out;
}

void TableDataSource::announceRowsChanged()
{
    const int count = rowCount();
    if (count > 0)
        emit dataChanged(index(0, 0), index(count - 1, 0));
}

QWidget *TableDataSource::cellViewForIndex(QAbstractItemView *view, const QModelIndex &index)
{
    return viewFor(tableViewOf(view), index.row());
}

double TableDataSource::rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index)
{
    return heightOfRow(tableViewOf(view), index.row());
}

std::unique_ptr<RowView> TableDataSource::rowViewForIndex(QAbstractItemView *view, const QModelIndex &index)
{
    return rowViewForRow(tableViewOf(view), index.row());
}

bool TableDataSource::shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index)
{
    return shouldSelectRow(tableViewOf(view), index.row());
}
