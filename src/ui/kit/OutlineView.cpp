#include "ui/kit/OutlineView.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>

OutlineView::OutlineView(QWidget *parent) : KitItemView<QTreeView>(parent)
{
    header()->hide();
    // Every source gives all its rows one height. Without this the view
    // sums row heights from the top for each row it places, and telling a
    // group of 100,000 opened rows that they changed takes minutes.
    setUniformRowHeights(true);
    setIndentation(18);
    setAnimated(false);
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
