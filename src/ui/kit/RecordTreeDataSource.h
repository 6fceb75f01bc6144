#pragma once

#include "ui/kit/ListDataSource.h"

#include <QList>

// An outline over shared records that hold their own children: the top
// rows are the list the source shows now (its search and sort applied),
// each record expands into its `children`.
template <class Item>
class RecordTreeDataSource : public OutlineDataSource<Item>
{
public:
    using typename OutlineDataSource<Item>::ItemRef;
    using OutlineDataSource<Item>::OutlineDataSource;

    int numberOfChildrenOfItem(OutlineView *, const Item *item) override { return int(rowsUnder(item).size()); }
    ItemRef childOfItem(OutlineView *, int index, const Item *item) override
    {
        const QList<ItemRef> &rows = rowsUnder(item);
        return index >= 0 && index < rows.size() ? rows.at(index) : nullptr;
    }
    bool isItemExpandable(OutlineView *, const Item *item) override { return item && !item->children.isEmpty(); }

protected:
    virtual const QList<ItemRef> &topRows() const = 0;

private:
    const QList<ItemRef> &rowsUnder(const Item *item) const { return item ? item->children : topRows(); }
};
