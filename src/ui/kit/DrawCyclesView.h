#pragma once

#include "ui/kit/AttributedString.h"
#include "ui/kit/RingLayer.h"

#include <QWidget>

#include <optional>

// A stateless ring view: each drawing operation builds new layers from its
// arguments, either replacing the view's layer tree or stacking on it.
// Rectangles are in the view's coordinates with y pointing up (for the
// view's bounds that is the same rectangle); angles are in degrees,
// counter-clockwise from the positive x axis, and arcs run clockwise as
// seen on screen. Callers take every colour from the theme.
class DrawCyclesView : public QWidget
{
    Q_OBJECT
public:
    explicit DrawCyclesView(QWidget *parent = nullptr);

    // A ring `lineWidth` wide whose outer edge touches the bounds, painted
    // with a vertical gradient (first colour at the top). `radius` and
    // `isTop` are not used.
    virtual void drawGradientCycle(const QRectF &rect, const QList<QColor> &color, double lineWidth, double radius,
                                   bool isTop = true);
    // Arcs of radius width / 3 around the rectangle's centre, round caps.
    virtual void draw(const QRectF &rect, const QColor &color, double lineWidth, bool drawfillColor = false);
    virtual void drawLabel(const QRectF &rect, const QColor &color, double lineWidth, bool drawfillColor,
                           const AttributedString &title);
    virtual void newDraw(const QRectF &rect, const QColor &color, double lineWidth, bool drawfill,
                         std::optional<QColor> fillColor);
    virtual void drawPercent(const QRectF &rect, const QColor &color, double lineWidth, bool drawfill,
                             std::optional<QColor> fillColor, float percent, double startAngle, double endAngle);
    virtual void origianDraw(const QRectF &rect = QRectF(), const QColor &color = Qt::white, double lineWidth = 0,
                             double raidus = 0, bool drawfillColor = false);

    // The view's layer tree (none until a drawing operation has run).
    const std::optional<RingLayer> &rootLayer() const { return m_root; }
    // A rectangle of the view's y-up coordinates in widget coordinates.
    QRectF toWidget(const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RingLayer arcLayer(const QRectF &rect, double radius, double start, double end, const QColor &stroke,
                       const QColor &fill, double lineWidth) const;
    void replaceRoot(RingLayer layer);
    void stack(RingLayer layer);

    std::optional<RingLayer> m_root;
};
