#pragma once

#include "ui/kit/Layer.h"

#include <QColor>
#include <QList>
#include <QPainterPath>

#include <optional>

class QPainter;

// A Bézier path turned element by element into the path a shape layer
// holds (moves, lines and cubic curves; a closed subpath keeps its closing
// line). Every ring of the application goes through it.
QPainterPath CGPath(const QPainterPath &bezierPath);

// Appends a circular arc as the platform's Bézier paths do: angles in
// degrees counter-clockwise from the positive x axis as seen on screen,
// running clockwise or counter-clockwise from the start angle to the end
// angle (the end taken modulo 360). An empty path starts at the arc's
// first point; otherwise a line leads there.
void appendArc(QPainterPath &path, const QPointF &center, double radius, double startAngle, double endAngle,
               bool clockwise);

// A path stroked and filled, drawn up to `strokeEnd` (0-1) of its length.
struct ShapeLayer {
    QPainterPath path;
    QColor strokeColor = Qt::transparent;
    QColor fillColor = Qt::black;
    double lineWidth = 1;
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    double strokeEnd = 1;

    // The part of the path that is drawn.
    QPainterPath strokedPart() const;
    // The area the layer covers: its fill (when not clear) and its stroke.
    QPainterPath coveredArea() const;
    void paint(QPainter &painter) const;
};

// One layer of a ring: a shape on its own, or a gradient seen through the
// shape as its mask; sublayers are drawn above it in order.
struct RingLayer {
    std::optional<GradientLayer> gradient;
    ShapeLayer shape;
    QList<RingLayer> sublayers;

    void paint(QPainter &painter, const QRectF &bounds) const;
};
