#include "ui/kit/OutlineView.h"

#include "ui/kit/ListDataSource.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>

OutlineView::OutlineView(QWidget *parent) : QTreeView(parent), m_host(new CellHost(this))
{
    setItemDelegate(new CellDelegate(m_host, this));
    m_host->setResponderCheck([this](QWidget *w, QEvent *e) { return validateProposedFirstResponder(w, e); });
    header()->hide();
    setUniformRowHeights(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIndentation(18);
    setAnimated(false);
    // Rows paint their own looks; the platform's highlight never shows.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
    setPalette(p);
}

void OutlineView::registerCellView(const QString &identifier, CellHost::Factory factory)
{
    m_host->registerCellView(identifier, std::move(factory));
}

QWidget *OutlineView::makeView(const QString &identifier, QObject *owner)
{
    return m_host->makeView(identifier, owner);
}

QModelIndex OutlineView::indexForView(const QWidget *view) const
{
    return m_host->indexForView(view);
}

int OutlineView::rowForView(const QWidget *view) const
{
    const QModelIndex index = indexForView(view);
    return index.isValid() ? index.row() : -1;
}

void OutlineView::reloadData()
{
    if (ListDataSource *source = dataSource())
        source->reloadViews();
    viewport()->update();
}

void OutlineView::setDataSource(QAbstractItemModel *model)
{
    setModel(model);
}

ListDataSource *OutlineView::dataSource() const
{
    return m_host->dataSource();
}

bool OutlineView::validateProposedFirstResponder(QWidget *, QEvent *)
{
    return true;
}

void OutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (ListDataSource *source = dataSource()) {
        if (const auto rowView = source->rowViewForIndex(const_cast<OutlineView *>(this), index)) {
            const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
            rowView->draw(*painter, QRectF(row), selectionModel() && selectionModel()->isSelected(index));
        }
    }
    QTreeView::drawRow(painter, option, index);
}

void OutlineView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!model() || !model()->hasChildren(index))
        return;
    // A small chevron in the text colour, pointing right or down.
    const QRectF box(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    const QPointF c = box.center();
    QPainterPath chevron;
    if (isExpanded(index)) {
        chevron.moveTo(c + QPointF(-4, -2));
        chevron.lineTo(c + QPointF(0, 2));
        chevron.lineTo(c + QPointF(4, -2));
    } else {
        chevron.moveTo(c + QPointF(-2, -4));
        chevron.lineTo(c + QPointF(2, 0));
        chevron.lineTo(c + QPointF(-2, 4));
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::Text);
    color.setAlphaF(0.6f);
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);
    painter->restore();
}

QItemSelectionModel::SelectionFlags OutlineView::selectionCommand(const QModelIndex &index,
                                                                  const QEvent *event) const
{
    if (index.isValid() && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        if (ListDataSource *source = dataSource()) {
            if (!source->shouldSelectIndex(const_cast<OutlineView *>(this), index))
                return QItemSelectionModel::NoUpdate;
        }
    }
    return QTreeView::selectionCommand(index, event);
}
