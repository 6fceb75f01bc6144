#pragma once

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

// A gradient layer: colours along an axis between two points given in the
// layer's unit square, y pointing up ((0, 1) is the top edge), at the given
// locations (evenly spaced where none are given).
struct GradientLayer {
    QRectF frame;
    QList<QColor> colors;
    QList<double> locations;
    QPointF startPoint{0.5, 0.0};
    QPointF endPoint{0.5, 1.0};
    double cornerRadius = 0;
    bool masksToBounds = false;

    // The gradient laid over `rect`.
    QLinearGradient gradient(const QRectF &rect) const;
    // The gradient over the layer's own frame, or over whatever it fills
    // when the frame is empty (a layer that covers its view at any size).
    QLinearGradient gradient() const;
    operator QBrush() const { return QBrush(gradient()); }
};

// The backing layer of a view: background, an optional gradient in place
// of the plain background, rounded corners, a border and a shadow.
struct Layer {
    QColor backgroundColor = Qt::transparent;
    std::optional<GradientLayer> gradient;
    double cornerRadius = 0;
    bool masksToBounds = false;
    double borderWidth = 0;
    QColor borderColor = Qt::transparent;

    QColor shadowColor = Qt::black;
    float shadowOpacity = 0;
    QPointF shadowOffset{0, -3}; // y up, as layers count it
    std::optional<QRectF> shadowPath;
    double shadowRadius = 3;

    // Paints the layer over `bounds` (widget coordinates).
    void paint(QPainter &painter, const QRectF &bounds) const;
    // The shape that clips the view's contents when masksToBounds is on.
    bool clips() const { return masksToBounds && cornerRadius > 0; }
};
