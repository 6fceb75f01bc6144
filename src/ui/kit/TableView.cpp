#include "ui/kit/TableView.h"

#include "ui/kit/ListDataSource.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>

TableView::TableView(QWidget *parent) : QTableView(parent), m_host(new CellHost(this))
{
    setItemDelegate(new CellDelegate(m_host, this));
    m_host->setResponderCheck([this](QWidget *w, QEvent *e) { return validateProposedFirstResponder(w, e); });
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // Rows paint their own looks; the platform's highlight never shows.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
    setPalette(p);
}

void TableView::registerCellView(const QString &identifier, CellHost::Factory factory)
{
    m_host->registerCellView(identifier, std::move(factory));
}

QWidget *TableView::makeView(const QString &identifier, QObject *owner)
{
    return m_host->makeView(identifier, owner);
}

int TableView::rowForView(const QWidget *view) const
{
    const QModelIndex index = m_host->indexForView(view);
    return index.isValid() ? index.row() : -1;
}

int TableView::hoveredRow() const
{
    const QModelIndex index = m_host->hoveredIndex();
    return index.isValid() ? index.row() : -1;
}

void TableView::reloadData()
{
    if (ListDataSource *source = dataSource())
        source->reloadViews();
    viewport()->update();
}

void TableView::setDataSource(QAbstractItemModel *model)
{
    setModel(model);
}

ListDataSource *TableView::dataSource() const
{
    return m_host->dataSource();
}

bool TableView::validateProposedFirstResponder(QWidget *responder, QEvent *)
{
    return qobject_cast<QAbstractButton *>(responder) != nullptr;
}

QItemSelectionModel::SelectionFlags TableView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // The list decides on clicks and keys; a screen that selects a row
    // itself has asked the list already.
    if (index.isValid() && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        if (ListDataSource *source = dataSource()) {
            if (!source->shouldSelectIndex(const_cast<TableView *>(this), index))
                return QItemSelectionModel::NoUpdate;
        }
    }
    return QTableView::selectionCommand(index, event);
}
