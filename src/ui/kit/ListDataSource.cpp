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
    ResetScope reset(*this);
}

int TableDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : numberOfRows(nullptr);
}

QVariant TableDataSource::data(const QModelIndex &, int) const
{
    return {};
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
