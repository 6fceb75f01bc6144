/*
 * Makes sure a cell's parts are placed again whenever its size is set or changes. `layoutSubviews`
 * can run twice for one change, so an override must give the same result when repeated.
 */
#include "ui/kit/TableCellView.h"

TableCellView::TableCellView(QWidget *parent) : HoverTracking<QWidget>(parent) {}

void TableCellView::setFrameSize(const QSize &size)
{
    if (this->size() != size)
        resize(size);
    // Called directly because an unchanged size sends no resize event, and a hidden widget gets
    // its event only when shown.
    layoutSubviews();
}

void TableCellView::resizeEvent(QResizeEvent *event)
{
    HoverTracking<QWidget>::resizeEvent(event);
    layoutSubviews();
}

LeftTableViewCell::LeftTableViewCell(QWidget *parent) : TableCellView(parent)
{
    textLabel = new QLabel(this);
    HorizontalLine = new QFrame(this);
    HorizontalLine->setFrameShape(QFrame::HLine);
    HorizontalLine->setFrameShadow(QFrame::Plain);
}

void LeftTableViewCell::layoutSubviews()
{
    // The last pixel row is left to the rule. A cell 100 by 30 gets a text of 76 by 29 and the
    // rule at y 29.
    textLabel->setGeometry(12, 0, qMax(0, width() - 24), height() - 1);
    HorizontalLine->setGeometry(12, height() - 1, qMax(0, width() - 24), 1);
}
