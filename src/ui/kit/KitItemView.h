#pragma once

#include "ui/kit/CellHost.h"
#include "ui/kit/ListDataSource.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>

// What the kit's table and outline views share: the row cells of their
// interface file, the list as model, and the list's say over selection.
template <class Base>
class KitItemView : public Base
{
public:
    explicit KitItemView(QWidget *parent = nullptr) : Base(parent), m_host(new CellHost(this))
    {
        this->setItemDelegate(new CellDelegate(m_host, this));
        m_host->setResponderCheck([this](QWidget *w, QEvent *e) { return validateProposedFirstResponder(w, e); });
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::SingleSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setFrameShape(QFrame::NoFrame);
        this->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Rows paint their own looks; the platform's highlight never shows.
        QPalette p = this->palette();
        p.setColor(QPalette::Highlight, Qt::transparent);
        p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        this->setPalette(p);
    }

    void registerCellView(const QString &identifier, CellHost::Factory factory)
    {
        m_host->registerCellView(identifier, std::move(factory));
    }
    QWidget *makeView(const QString &identifier, QObject *owner) { return m_host->makeView(identifier, owner); }
    // The index of the row whose cell holds `view` (in a control's action).
    QModelIndex indexForView(const QWidget *view) const { return m_host->indexForView(view); }
    int rowForView(const QWidget *view) const
    {
        const QModelIndex index = indexForView(view);
        return index.isValid() ? index.row() : -1;
    }

    // Shows the list's current rows (lists never redraw by themselves).
    void reloadData()
    {
        if (ListDataSource *source = dataSource())
            source->reloadViews();
        this->viewport()->update();
    }
    void setDataSource(QAbstractItemModel *model) { this->setModel(model); }
    ListDataSource *dataSource() const { return m_host->dataSource(); }
    CellHost *cellHost() const { return m_host; }

    // Whether a control inside a row takes a click at once, without the row
    // being selected first.
    virtual bool validateProposedFirstResponder(QWidget *responder, QEvent *event) = 0;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override
    {
        // The list decides on clicks and keys; a screen that selects a row
        // itself has asked the list already.
        if (index.isValid() && event
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
            if (ListDataSource *source = dataSource()) {
                if (!source->shouldSelectIndex(const_cast<KitItemView *>(this), index))
                    return QItemSelectionModel::NoUpdate;
            }
        }
        return Base::selectionCommand(index, event);
    }

private:
    CellHost *m_host;
};
