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
    bool isItemExpandable(OutlineView *, const Item *item) override
    {
        if constexpr (kMayLeaveChildrenUnmade)
            return item && item->hasChildren();
        else
            return item && !item->children.isEmpty();
    }

    // A record opened in a view has its children made then, not before.
    bool canFetchMore(const QModelIndex &parent) const override
    {
        if constexpr (kMayLeaveChildrenUnmade) {
            const Item *item = this->itemAt(parent);
            return item && item->unmadeChildren;
        }
        return false;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if constexpr (kMayLeaveChildrenUnmade) {
            // The views share the record with its screen, which then sees them made too.
            auto *item = const_cast<Item *>(this->itemAt(parent));
            if (!item || !item->unmadeChildren)
                return;
            const int count = int(item->childCount());
            if (count > 0)
                this->beginInsertRows(parent, 0, count - 1);
            item->madeChildren();
            if (count > 0)
                this->endInsertRows();
            this->shapeChangedInPlace();
        }
    }

protected:
    virtual const QList<ItemRef> &topRows() const = 0;

private:
    static constexpr bool kMayLeaveChildrenUnmade = requires(Item & item) { item.madeChildren(); };

    const QList<ItemRef> &rowsUnder(const Item *item) const { return item ? item->children : topRows(); }
};
