/*
 * Builds ring paths and paints them as layers. appendArc() makes an arc, CGPath() copies a path
 * for a shape to hold, and strokedPart() cuts that path to the drawn share of its length. A layer
 * without a gradient paints its shape's own colours; with one, coveredArea() becomes the region
 * the gradient fills, so only the alpha of those colours still counts.
 */
#include "ui/kit/RingLayer.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

QPainterPath CGPath(const QPainterPath &bezierPath)
{
    QPainterPath path;
    const int count = bezierPath.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = bezierPath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement: path.moveTo(e.x, e.y); break;
        case QPainterPath::LineToElement: path.lineTo(e.x, e.y); break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements: this one holds the first control point, the next two
            // hold the second one and the end, hence the jump by 2.
            if (i + 2 < count) {
                const QPainterPath::Element c2 = bezierPath.elementAt(i + 1);
                const QPainterPath::Element end = bezierPath.elementAt(i + 2);
                path.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement: break;
        }
    }
    return path;
}

void appendArc(QPainterPath &path, const QPointF &center, double radius, double startAngle, double endAngle,
               bool clockwise)
{
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // Clockwise from 90 to 451: 90 - 451 = -361, the remainder is -1, and adding 360 gives 359
    // degrees. Angles a whole turn apart give 0, so no arc.
    double sweep = clockwise ? std::fmod(startAngle - endAngle, 360.0) : std::fmod(endAngle - startAngle, 360.0);
    if (sweep < 0)
        sweep += 360.0;
    if (path.elementCount() == 0) {
        path.arcMoveTo(box, startAngle);
    } else {
        // arcMoveTo() on the path itself would begin a new subpath, so a separate path finds the
        // arc's start.
        QPainterPath probe;
        probe.arcMoveTo(box, startAngle);
        path.lineTo(probe.currentPosition());
    }
    path.arcTo(box, startAngle, clockwise ? -sweep : sweep);
}

QPainterPath ShapeLayer::strokedPart() const
{
    if (strokeEnd >= 1)
        return path;
    if (strokeEnd <= 0)
        return {};
    // Sampled finely enough that a 300-point ring shows no corners.
    const double length = path.length();
    // About one line per 2 units: half of a 600-unit ring is 300 units, drawn in 150 lines. Very
    // short parts still get 2.
    const int steps = qMax(2, int(std::ceil(length * strokeEnd / 2.0)));
    QPainterPath part;
    part.moveTo(path.pointAtPercent(0));
    for (int i = 1; i <= steps; ++i) {
        const double at = length * strokeEnd * i / steps;
        part.lineTo(path.pointAtPercent(path.percentAtLength(at)));
    }
    return part;
}

QPainterPath ShapeLayer::coveredArea() const
{
    QPainterPath area;
    if (fillColor.alpha() > 0)
        area = path;
    const QPainterPath part = strokedPart();
    if (strokeColor.alpha() > 0 && lineWidth > 0 && !part.isEmpty()) {
        QPainterPathStroker stroker;
        stroker.setWidth(lineWidth);
        stroker.setCapStyle(lineCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        area = area.united(stroker.createStroke(part));
    }
    return area;
}

void ShapeLayer::paint(QPainter &painter) const
{
    // The fill takes the whole path, whatever strokeEnd is.
    if (fillColor.alpha() > 0)
        painter.fillPath(path, fillColor);
    const QPainterPath part = strokedPart();
    // The width is checked because a pen of width 0 draws a hairline in Qt, not nothing.
    if (strokeColor.alpha() > 0 && lineWidth > 0 && !part.isEmpty()) {
        painter.strokePath(part, QPen(strokeColor, lineWidth, Qt::SolidLine, lineCap, Qt::MiterJoin));
    }
}

void RingLayer::paint(QPainter &painter, const QRectF &bounds) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (gradient) {
        const QRectF over = gradient->frame.isEmpty() ? bounds : gradient->frame;
        painter.fillPath(shape.coveredArea(), QBrush(gradient->gradient(over)));
    } else {
        shape.paint(painter);
    }
    painter.restore();
    for (const RingLayer &sub : sublayers)
        sub.paint(painter, bounds);
}
