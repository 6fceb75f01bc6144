/*
 * Builds ring and arc layers from rectangles, angles and colours, and paints the tree they form.
 * The drawing operations make a RingLayer and hand it to replaceRoot or stack, which store it in
 * m_root and ask for a repaint; paintEvent later draws whatever m_root holds. newDraw and
 * drawPercent add to the existing tree while the other operations discard it, so the order of
 * calls decides what stays visible.
 */
#include "ui/kit/DrawCyclesView.h"

#include "ui/kit/UIUtil.h"

#include <QLabel>
#include <QPainter>

#include <numbers>

DrawCyclesView::DrawCyclesView(QWidget *parent) : QWidget(parent) {}

// Flips the y axis using the height at the time of the call: in a view 100 high, a rectangle with
// y 10 and height 20 gets y 100 - 10 - 20 = 70.
QRectF DrawCyclesView::toWidget(const QRectF &rect) const
{
    return QRectF(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
}

void DrawCyclesView::replaceRoot(RingLayer layer)
{
    m_root = std::move(layer);
    update();
}

void DrawCyclesView::stack(RingLayer layer)
{
    // The first layer becomes the root and later ones become its direct sublayers, so the tree
    // stacked here stays one level deep.
    if (m_root)
        m_root->sublayers.append(std::move(layer));
    else
        m_root = std::move(layer);
    update();
}

RingLayer DrawCyclesView::arcLayer(const QRectF &rect, double radius, double start, double end, const QColor &stroke,
                                   const QColor &fill, double lineWidth) const
{
    QPainterPath bezier;
    // Only the rectangle's centre is used; its size has no effect, as the radius comes from the
    // caller.
    appendArc(bezier, toWidget(rect).center(), radius, start, end, true);
    RingLayer layer;
    layer.shape.path = CGPath(bezier);
    layer.shape.fillColor = fill;
    layer.shape.strokeColor = stroke;
    layer.shape.lineWidth = lineWidth;
    layer.shape.lineCap = Qt::RoundCap;
    return layer;
}

void DrawCyclesView::drawGradientCycle(const QRectF &rect, const QList<QColor> &color, double lineWidth, double, bool)
{
    RingLayer layer;
    GradientLayer gradient;
    gradient.frame = toWidget(rect);
    gradient.startPoint = QPointF(0, 1);
    gradient.endPoint = QPointF(0, 0);
    gradient.colors = color;
    layer.gradient = gradient;
    QPainterPath ellipse;
    // A stroke is centred on its path, so the ellipse is pulled in by half the line width. In a
    // 100 by 100 view with a width of 10 it covers (5, 5, 90, 90). It follows the widget's size,
    // while the rectangle places only the gradient.
    const double inset = lineWidth / 2;
    ellipse.addEllipse(QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset));
    layer.shape.path = CGPath(ellipse);
    layer.shape.strokeColor = Qt::gray;
    layer.shape.fillColor = Qt::transparent;
    layer.shape.lineWidth = lineWidth;
    replaceRoot(std::move(layer));
}

void DrawCyclesView::draw(const QRectF &rect, const QColor &color, double lineWidth, bool drawfillColor)
{
    // The end angle is the number pi taken as degrees.
    replaceRoot(arcLayer(rect, rect.width() / 3, 0, std::numbers::pi, color,
                         drawfillColor ? color : QColor(Qt::transparent), lineWidth));
}

void DrawCyclesView::drawLabel(const QRectF &rect, const QColor &color, double lineWidth, bool drawfillColor,
                               const AttributedString &title)
{
    const double r = rect.width() / 3;
    const QPointF c = rect.center();
    auto *field = new QLabel(this);
    // The label is as wide as the arc's diameter and slightly off the centre line. For (0, 0, 90,
    // 90), r is 30 and the y-up rectangle is (15, 27, 60, 30).
    field->setGeometry(toWidget(QRectF(c.x() - r, c.y() - 18, 2 * r, 30)).toRect());
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    UIUtil::setAttributedValue(field, title);
    // A child added to a parent that is already visible stays hidden until it is shown.
    field->show();
    replaceRoot(
        arcLayer(rect, r, 0, std::numbers::pi, color, drawfillColor ? color : QColor(Qt::transparent), lineWidth));
}

void DrawCyclesView::newDraw(const QRectF &rect, const QColor &color, double lineWidth, bool drawfill,
                             std::optional<QColor> fillColor)
{
    // Here a fill needs both the flag and a colour; without a colour it is transparent, whereas
    // draw fills with the stroke colour.
    const QColor fill = drawfill ? fillColor.value_or(QColor(Qt::transparent)) : QColor(Qt::transparent);
    stack(arcLayer(rect, rect.width() / 3, 0, std::numbers::pi * 0.5, color, fill, lineWidth));
}

// The float is ignored: the two angles alone set the sweep, so the caller must turn a percentage
// into angles first.
void DrawCyclesView::drawPercent(const QRectF &rect, const QColor &color, double lineWidth, bool drawfill,
                                 std::optional<QColor> fillColor, float, double startAngle, double endAngle)
{
    const QColor fill = drawfill ? fillColor.value_or(QColor(Qt::transparent)) : QColor(Qt::transparent);
    stack(arcLayer(rect, rect.width() / 3, startAngle, endAngle, color, fill, lineWidth));
}

// Takes the radius from the caller instead of deriving it from the rectangle's width.
void DrawCyclesView::origianDraw(const QRectF &rect, const QColor &color, double lineWidth, double raidus,
                                 bool drawfillColor)
{
    replaceRoot(
        arcLayer(rect, raidus, 0, std::numbers::pi, color, drawfillColor ? color : QColor(Qt::transparent), lineWidth));
}

void DrawCyclesView::paintEvent(QPaintEvent *)
{
    if (!m_root)
        return;
    QPainter painter(this);
    m_root->paint(painter, QRectF(rect()));
}
