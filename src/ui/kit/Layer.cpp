#include "ui/kit/Layer.h"

#include <QPainter>
#include <QPainterPath>

QLinearGradient GradientLayer::gradient(const QRectF &rect) const
{
    const auto toView = [&rect](const QPointF &unit) {
        return QPointF(rect.left() + unit.x() * rect.width(), rect.bottom() - unit.y() * rect.height());
    };
    QLinearGradient g(toView(startPoint), toView(endPoint));
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const double at = i < locations.size() ? locations[i]
                                               : (colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0);
        g.setColorAt(qBound(0.0, at, 1.0), colors[i]);
    }
    return g;
}

QLinearGradient GradientLayer::gradient() const
{
    if (!frame.isEmpty())
        return gradient(frame);
    QLinearGradient g = gradient(QRectF(0, 0, 1, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    return g;
}

void Layer::paint(QPainter &painter, const QRectF &bounds) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadowOpacity > 0 && shadowColor.alpha() > 0) {
        // The blur is a fade over the radius outside the shadow's
        // shape, painted as bands that do not overlap.
        const QRectF base = (shadowPath ? *shadowPath : bounds).translated(shadowOffset.x(), -shadowOffset.y());
        const int spread = qMax(1, qRound(shadowRadius));
        const auto grown = [&](double by) {
            QPainterPath path;
            path.addRoundedRect(base.adjusted(-by, -by, by, by), cornerRadius + by, cornerRadius + by);
            return path;
        };
        const float strength = float(shadowColor.alphaF()) * shadowOpacity;
        for (int d = spread; d >= 0; --d) {
            QColor c = shadowColor;
            c.setAlphaF(strength * float(spread + 1 - d) / float(spread + 1));
            painter.fillPath(d == 0 ? grown(0) : grown(d).subtracted(grown(d - 1)), c);
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    if (gradient) {
        GradientLayer g = *gradient;
        painter.fillPath(shape, QBrush(g.gradient(bounds)));
    } else if (backgroundColor.alpha() > 0) {
        painter.fillPath(shape, backgroundColor);
    }
    if (borderWidth > 0 && borderColor.alpha() > 0) {
        QPen pen(borderColor, borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double half = borderWidth / 2;
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);
    }
    painter.restore();
}
