#pragma once

#include "ui/kit/RowView.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QHash>
#include <QModelIndex>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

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
    // The role under which a row names the record it shows (a value that
    // stays the same while the record does): views keep expansion and the
    // current row by it across reloads, filters and sorts.
    static constexpr int IdentityRole = Qt::UserRole + 0x4b17;

    virtual ~ListDataSource() = default;
    virtual QWidget *cellViewForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual double rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual std::unique_ptr<RowView> rowViewForIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    virtual bool shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index) = 0;
    // Tells the views that every row may have changed.
    virtual void reloadViews() = 0;
    // The search that narrows the rows shown; empty when none does. A view
    // left without rows by a search says so rather than stay blank.
    virtual QString searchText() const { return {}; }
};

// A model whose changes are published once per change: every change of
// the shown rows runs inside a scope (nested scopes make one change), and
// at its end the model compares the rows it shows with those the views
// last heard of. The same records in the same places are updated in place
// (dataChanged), so the views keep expansion, selection and scrolling;
// anything else is one reset, after which the kit's views bring back
// expansion and the current row by record identity.
template <class Base>
class ResettingModel : public Base
{
public:
    using Base::Base;

protected:
    class ResetScope
    {
    public:
        explicit ResetScope(ResettingModel &model) : m_model(model) { ++m_model.m_changeDepth; }
        ~ResetScope()
        {
            if (--m_model.m_changeDepth == 0)
                m_model.publishChange();
        }
        ResetScope(const ResetScope &) = delete;
        ResetScope &operator=(const ResetScope &) = delete;

    private:
        ResettingModel &m_model;
    };

    // Runs between the begin and the end of a reset: drop index caches here.
    virtual void resetBegan() {}
    // Runs once per published change, reset or not, before the views hear.
    virtual void shownRowsChanged() {}
    // Which records sit where: equal shapes mean the views' indexes still
    // name the same records.
    virtual QList<quintptr> shape() const = 0;
    // Tells the views that every row they know may look different.
    virtual void announceRowsChanged() = 0;
    // The views were told of a change row by row (rows inserted): what they
    // show now is what they heard of.
    void shapeChangedInPlace()
    {
        if (m_announced)
            m_announced = shape();
    }

private:
    void publishChange()
    {
        QList<quintptr> now = shape();
        shownRowsChanged();
        if (m_announced && *m_announced == now) {
            announceRowsChanged();
            return;
        }
        // The rows changed under the views: they ask again from scratch.
        this->beginResetModel();
        resetBegan();
        m_announced = std::move(now);
        this->endResetModel();
    }

    int m_changeDepth = 0;
    std::optional<QList<quintptr>> m_announced;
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
    // What a row says in words: its text (type-ahead, screen readers) and
    // its tool tip (the whole text where the cell shows it cut). Empty by
    // default.
    virtual QString textOfRow(int row) const;
    virtual QString toolTipOfRow(int row) const;
    // What names the row's record; rows without one keep their places by
    // number only.
    virtual QString identityOfRow(int row) const;

    void reloadViews() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QWidget *cellViewForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    double rowHeightForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    std::unique_ptr<RowView> rowViewForIndex(QAbstractItemView *view, const QModelIndex &index) override;
    bool shouldSelectIndex(QAbstractItemView *view, const QModelIndex &index) override;

protected:
    QList<quintptr> shape() const override;
    void announceRowsChanged() override;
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
    // What a record's row says in words (see TableDataSource::textOfRow).
    virtual QString textOfItem(const Item *) const { return {}; }
    virtual QString toolTipOfItem(const Item *) const { return {}; }

    // The record of an index (null for the root or an unknown index).
    const Item *itemAt(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<const Item *>(index.internalPointer()) : nullptr;
    }
    ItemRef itemRefAt(const QModelIndex &index) const { return m_alive.value(itemAt(index)); }

    void reloadViews() override { ResetScope reset(*this); }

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
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Item *item = itemAt(index);
        if (!item)
            return {};
        switch (role) {
        case ListDataSource::IdentityRole: return QVariant::fromValue(quintptr(item));
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return textOfItem(item);
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole: {
            const QString tip = toolTipOfItem(item);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        default: return {};
        }
    }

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

    // Every record of the tree with its number of children, depth first.
    QList<quintptr> shape() const override
    {
        QList<quintptr> out;
        auto *self = const_cast<OutlineDataSource *>(this);
        std::function<void(const Item *)> walk = [&](const Item *parent) {
            const int count = self->numberOfChildrenOfItem(nullptr, parent);
            out << quintptr(count);
            for (int row = 0; row < count; ++row) {
                const ItemRef child = self->childOfItem(nullptr, row, parent);
                out << quintptr(child.get());
                if (child)
                    walk(child.get());
            }
        };
        walk(nullptr);
        return out;
    }

    // Only the levels the views have asked into are told.
    void announceRowsChanged() override
    {
        QSet<const Item *> parents{nullptr};
        for (const Place &place : std::as_const(m_place))
            parents.insert(place.parent);
        for (const Item *parent : std::as_const(parents)) {
            QModelIndex parentIndex;
            if (parent) {
                const auto it = m_place.constFind(parent);
                if (it == m_place.constEnd())
                    continue;
                parentIndex = createIndex(it->row, 0, const_cast<Item *>(parent));
            }
            const int count = rowCount(parentIndex);
            if (count > 0)
                emit this->dataChanged(index(0, 0, parentIndex), index(count - 1, 0, parentIndex));
        }
    }

private:
    static OutlineView *outlineOf(QAbstractItemView *view) { return outlineViewOf(view); }

    struct Place {
        const Item *parent = nullptr;
        int row = 0;
    };
    mutable QHash<const Item *, ItemRef> m_alive;
    mutable QHash<const Item *, Place> m_place;
};
