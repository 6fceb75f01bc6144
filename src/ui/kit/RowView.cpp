/*
 * Fills a selected row's rectangle with its select colour; outline rows paint nothing here.
 */
#include "ui/kit/RowView.h"

#include <QPainter>

void CustomHighlineRowView::draw(QPainter &painter, const QRectF &dirtyRect, bool selected)
{
    if (selected)
        painter.fillRect(dirtyRect, tableSelectColor);
}

void CustomOutlineRowView::draw(QPainter &, const QRectF &, bool) {}
