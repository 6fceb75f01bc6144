/*
 * Turns layer descriptions into Qt painting. Layer::paint draws the shadow, then the gradient or
 * plain fill, then the border, so each covers the one before. Shadows are rendered offscreen
 * through a graphics scene and kept in a shared static cache without locking, so painting belongs
 * on the GUI thread.
 */
#include "ui/kit/Layer.h"

#include <QCache>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// A shadow shape blurred by Qt's own blur, kept for the next paint: views
// repaint their shadows on every hover change.
struct BlurredShadow {
    QImage image;
    QPointF origin; // where the shape's top left sits in the image
};

BlurredShadow blurredShadow(const QSizeF &size, double cornerRadius, double radius, const QColor &color)
{
    static QCache<QString, BlurredShadow> cache(64);
    // Every input that changes the image must be part of the key, or a shadow made for other
    // values would be returned.
    const QString key = QStringLiteral("%1x%2 r%3 b%4 %5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(radius)
                            .arg(color.rgba());
    if (const BlurredShadow *hit = cache.object(key))
        return *hit;
    // Leaves room for the blur to spread. Radius 3 gives a margin of 8, so a 40 by 20 shape gets a
    // 56 by 36 image with its origin at (8, 8).
    const int margin = qCeil(radius * 2) + 2;
    const QSize box = size.toSize() + QSize(2 * margin, 2 * margin);
    QImage shape(box, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read below.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius, cornerRadius);
        p.fillPath(path, color);
    }
    QGraphicsScene scene;
    auto *item = scene.addPixmap(QPixmap::fromImage(shape));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius * 2);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    // Source and target rectangles are equal, so the scene renders at scale one and the origin
    // stays valid.
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(box)));
    BlurredShadow out{QImage(box, QImage::Format_ARGB32_Premultiplied), QPointF(margin, margin)};
    out.image.fill(Qt::transparent);
    {
        QPainter p(&out.image);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(box)), scene.sceneRect());
    }
    // The cache owns its copy and may evict it on a later insert, so callers get a value and not a
    // pointer.
    cache.insert(key, new BlurredShadow(out));
    return out;
}

} // namespace

QLinearGradient GradientLayer::gradient(const QRectF &rect) const
{
    const auto toView = [&rect](const QPointF &unit) {
        // Unit y points up and widget y down: over (0, 0, 100, 50), the unit point (0.5, 0)
        // becomes (50, 50), the bottom edge.
        return QPointF(rect.left() + unit.x() * rect.width(), rect.bottom() - unit.y() * rect.height());
    };
    QLinearGradient g(toView(startPoint), toView(endPoint));
    for (qsizetype i = 0; i < colors.size(); ++i) {
        // A colour without a location is spaced by its index: three colours land at 0, 0.5 and 1,
        // a single one at 0.
        const double at =
            i < locations.size() ? locations[i] : (colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0);
        g.setColorAt(qBound(0.0, at, 1.0), colors[i]);
    }
    return g;
}

QLinearGradient GradientLayer::gradient() const
{
    if (!frame.isEmpty())
        return gradient(frame);
    // In object mode the unit square stretches to the bounding box of whatever is filled.
    QLinearGradient g = gradient(QRectF(0, 0, 1, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    return g;
}

void Layer::paint(QPainter &painter, const QRectF &bounds) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadowOpacity > 0 && shadowColor.alpha() > 0) {
        // The shape blurred over the shadow's radius, a soft fade rather
        // than steps.
        const QRectF base = (shadowPath ? *shadowPath : bounds).translated(shadowOffset.x(), -shadowOffset.y());
        if (!base.isEmpty()) {
            const BlurredShadow shadow = blurredShadow(base.size(), cornerRadius, qMax(1.0, shadowRadius), shadowColor);
            const qreal opacity = painter.opacity();
            // Multiplied into the painter's own opacity so an outer fade still applies, then put
            // back before the fill.
            painter.setOpacity(opacity * qBound(0.0f, shadowOpacity, 1.0f));
            painter.drawImage(base.topLeft() - shadow.origin, shadow.image);
            painter.setOpacity(opacity);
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
        // The pen straddles its path, so insetting by half its width keeps the border inside the
        // bounds.
        const double half = borderWidth / 2;
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);
    }
    painter.restore();
}
