/*
 * Paints a rounded bar in a single pass: first the optional glow along the outline, then the
 * gradient over it. The setters only store a value and ask for a repaint.
 */
#include "ui/maintenance/panes/GradientBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientBar::GradientBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GradientBar::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    update();
}

void GradientBar::setGradientWidth(int width)
{
    m_gradientWidth = width;
    update();
}

void GradientBar::setShadowColor(const QColor &color)
{
    m_shadow = color;
    update();
}

void GradientBar::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    QPainterPath path;
    path.addRoundedRect(bar, m_radius, m_radius);
    // A default QColor is invalid, so a bar has no glow until a colour is set.
    if (m_shadow.isValid() && m_shadow.alpha() > 0) {
        QColor glow = m_shadow;
        glow.setAlphaF(glow.alphaF() * 0.35f);
        painter.setPen(QPen(glow, 2));
        painter.drawPath(path);
    }
    // With a gradient width of 200, a bar 50 wide shows just the first quarter of the colours.
    const double span = m_gradientWidth > 0 ? m_gradientWidth : bar.width();
    QLinearGradient gradient(0, 0, span, 0);
    if (m_colors.isEmpty()) {
        gradient.setColorAt(0, Qt::gray);
    } else if (m_colors.size() == 1) {
        gradient.setColorAt(0, m_colors.first());
        gradient.setColorAt(1, m_colors.first());
    } else {
        // Stops are spread evenly: three colours land at 0, 0.5 and 1. The single colour is
        // handled above because it would divide by zero here.
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(double(i) / double(m_colors.size() - 1), m_colors.at(i));
    }
    painter.fillPath(path, gradient);
}
