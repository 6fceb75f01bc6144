#pragma once

#include "ui/kit/RowView.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QHash>
#include <QModelIndex>

#include <memory>

class OutlineView;
class QAbstractItemView;
class QWidget;
class TableView;

// The kit view behind a generic item view, or null.
OutlineView *outlineViewOf(QAbstractItemView *view);
TableView *tableViewOf(QAbstractItemView *view);

// What the kit's table and outline views ask of their model beyond Qt's
// own questions: the filled cell of an index, the row's height, what to
// paint behind it and whether a click or a key may select it.
class ListDataSource
{
public:
    virtual ~ListDataSource() = default;
    virtual QWidget *cellViewForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual double rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual std::unique_ptr<RowView> rowViewForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual bool shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    // Tells the views that every row may have changed.
    virtual void reloadViews() = 0;
};

// A model whose changes are whole reloads: every change of the shown rows
// runs inside a reset scope, and nested scopes make one reset.
template <class Base>
class ResettingModel : public Base
{
public:
    using Base::Base;

protected:
    class ResetScope
    {
    public:
        explicit ResetScope(ResettingModel &model) : m_model(model)
        {
            if (m_model.m_resetDepth++ == 0) {
                m_model.beginResetModel();
                m_model.resetBegan();
            }
        }
        ~ResetScope()
        {
            if (--m_model.m_resetDepth == 0)
                m_model.endResetModel();
        }
        ResetScope(const ResetScope &) = delete;
        ResetScope &operator=(const ResetScope &) = delete;

    private:
        ResettingModel &m_model;
    };

    // Runs between the begin and the end of a reset: drop index caches here.
    virtual void resetBegan() {}

private:
    int m_resetDepth = 0;
};

// A flat list (one row per entry) whose rows are asked for by row number.
class TableDataSource : public ResettingModel<QAbstractListModel>, public ListDataSource
{
public:
    explicit TableDataSource(QObject *parent = nullptr);

    // The table's questions. A row index is always one of the shown rows.
    virtual int numberOfRows(TableView *tableView) const = 0;
    virtual double heightOfRow(TableView *tableView, int row) = 0;
    virtual QWidget *viewFor(TableView *tableView, int row) = 0;
    virtual bool shouldSelectRow(TableView *tableView, int row) = 0;
    virtual std::unique_ptr<RowView> rowViewForRow(TableView *tableView, int row) = 0;

    void reloadViews() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QWidget *cellViewForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    double rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    std::unique_ptr<RowView> rowViewForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    bool shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index) override;
};

// A tree of shared records, asked for by record: the root is the absent
// (null) item. Records handed to the views are kept alive until the next
// reset, so a view never holds a record that has gone.
template <class Item>
class OutlineDataSource : public ResettingModel<QAbstractItemModel>, public ListDataSource
{
public:
    using ItemRef = std::shared_ptr<Item>;

    explicit OutlineDataSource(QObject *parent = nullptr) : ResettingModel<QAbstractItemModel>(parent) {}

    // The outline's questions.
    virtual int numberOfChildrenOfItem(OutlineView *outlineView, const Item *item) = 0;
    virtual ItemRef childOfItem(OutlineView *outlineView, int index, const Item *item) = 0;
    virtual bool isItemExpandable(OutlineView *outlineView, const Item *item) = 0;
    virtual double heightOfRowByItem(OutlineView *outlineView, const Item *item) = 0;
    virtual QWidget *viewForItem(OutlineView *outlineView, const Item *item) = 0;
    virtual bool isGroupItem(OutlineView *outlineView, const Item *item) = 0;
    virtual bool shouldSelectItem(OutlineView *outlineView, const Item *item) = 0;
    virtual std::unique_ptr<RowView> rowViewForItem(OutlineView *outlineView, const Item *item) = 0;

    // The record of an index (null for the root or an unknown index).
    const Item *itemAt(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<const Item *>(index.internalPointer()) : nullptr;
    }
    ItemRef itemRefAt(const QModelIndex &index) const { return m_alive.value(itemAt(index)); }

    void reloadViews() override
    {
        ResetScope reset(*this);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0)
            return {};
        const Item *p = itemAt(parent);
        auto *self = const_cast<OutlineDataSource *>(this);
        if (row >= self->numberOfChildrenOfItem(nullptr, p))
            return {};
        ItemRef child = self->childOfItem(nullptr, row, p);
        if (!child)
            return {};
        m_alive.insert(child.get(), child);
        m_place.insert(child.get(), Place{p, row});
        return createIndex(row, 0, const_cast<Item *>(child.get()));
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        const auto it = m_place.constFind(itemAt(child));
        if (it == m_place.constEnd() || !it->parent)
            return {};
        const auto up = m_place.constFind(it->parent);
        if (up == m_place.constEnd())
            return {};
        return createIndex(up->row, 0, const_cast<Item *>(it->parent));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.column() > 0)
            return 0;
        return const_cast<OutlineDataSource *>(this)->numberOfChildrenOfItem(nullptr, itemAt(parent));
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return rowCount(parent) > 0;
        return const_cast<OutlineDataSource *>(this)->isItemExpandable(nullptr, itemAt(parent));
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }

    QWidget *cellViewForIndex(QAbstractItemView *view, const QModelIndex &index) override
    {
        return index.isValid() ? viewForItem(outlineOf(view), itemAt(index)) : nullptr;
    }
    double rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index) override
    {
        return heightOfRowByItem(outlineOf(view), itemAt(index));
    }
    std::unique_ptr<RowView> rowViewForIndex(QAbstractItemView *view, const QModelIndex &index) override
    {
        return rowViewForItem(outlineOf(view), itemAt(index));
    }
    bool shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index) override
    {
        return shouldSelectItem(outlineOf(view), itemAt(index));
    }

protected:
    void resetBegan() override
    {
        m_alive.clear();
        m_place.clear();
    }

private:
    static OutlineView *outlineOf(QAbstractItemView *view) { return outlineViewOf(view); }

    struct Place
    {
        const Item *parent = nullptr;
        int row = 0;
    };
    mutable QHash<const Item *, ItemRef> m_alive;
    mutable QHash<const Item *, Place> m_place;
};
