/*
 * Paints a widget in two passes: first the optional layer over the full bounds, then the
 * subclass's `draw`, which is held inside the rounded corners when the layer clips.
 */
#include "ui/kit/View.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

View::View(QWidget *parent) : HoverTracking<QWidget>(parent) {}

void View::draw(QPainter &, const QRectF &) {}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (const Layer *l = layer()) {
        l->paint(painter, QRectF(rect()));
        if (l->clips()) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), l->cornerRadius, l->cornerRadius);
            painter.setClipPath(clip);
        }
    }
    draw(painter, QRectF(event->rect()));
}
