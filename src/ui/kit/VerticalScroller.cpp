/*
 * Draws a scroll bar as a bare translucent knob, without track or arrows, at the place the
 * widget's style computes for the slider.
 */
#include "ui/kit/VerticalScroller.h"

#include <QPainter>
#include <QStyleOptionSlider>

VerticalScroller::VerticalScroller(QWidget *parent) : VerticalScroller(Qt::Vertical, parent) {}

VerticalScroller::VerticalScroller(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    // QScrollBar declares itself opaque; left so, the area around the knob would keep stale
    // pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRect VerticalScroller::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void VerticalScroller::paintEvent(QPaintEvent *)
{
    if (maximum() <= minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF knob = QRectF(knobRect()).adjusted(3, 3, -3, -3);
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.35f);
    // Half the shorter side gives round ends: a knob 10 by 40 gets radius 5.
    const double radius = qMin(knob.width(), knob.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(knob, radius, radius);
}
