#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

// Two decorative bands, each close to a quarter of a ring, filled with a
// horizontal gradient between two translucent pale blues. The figure keeps
// a fixed size and place (from the bottom-left corner); RightScanView is
// LeftScanView's figure turned half a turn.

// What both bands share: the two colours (used at the next drawing) and the
// painting of an outline along a gradient axis.
class ScanBandView : public QWidget
{
    Q_OBJECT
public:
    explicit ScanBandView(QWidget *parent = nullptr);

    virtual QColor gradientColor() const { return m_gradientColor; }
    virtual void setGradientColor(const QColor &color) { m_gradientColor = color; }
    virtual QColor gradientColor2() const { return m_gradientColor2; }
    virtual void setGradientColor2(const QColor &color) { m_gradientColor2 = color; }

protected:
    // The outline and the axis from `gradientColor` to `gradientColor2`, in
    // the view's y-up points.
    virtual QPainterPath outline() const = 0;
    virtual std::pair<QPointF, QPointF> axis() const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_gradientColor;
    QColor m_gradientColor2;
};

class LeftScanView : public ScanBandView
{
    Q_OBJECT
public:
    using ScanBandView::ScanBandView;
    static QPainterPath bandOutline();

protected:
    QPainterPath outline() const override { return bandOutline(); }
    std::pair<QPointF, QPointF> axis() const override { return {{0, 68.54}, {137, 68.54}}; }
};

class RightScanView : public ScanBandView
{
    Q_OBJECT
public:
    using ScanBandView::ScanBandView;
    // LeftScanView's outline with every point (x, y) taken to (137 - x, 274 - y).
    static QPainterPath bandOutline();

protected:
    QPainterPath outline() const override { return bandOutline(); }
    std::pair<QPointF, QPointF> axis() const override { return {{137, 205.46}, {0, 205.46}}; }
};
