#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// Two decorative bands, each close to a quarter of a ring, filled with a
// horizontal gradient between two translucent pale blues. The figure keeps
// a fixed size and place (from the bottom-left corner); RightScanView is
// LeftScanView's figure turned half a turn.
class LeftScanView : public QWidget
{
    Q_OBJECT
public:
    explicit LeftScanView(QWidget *parent = nullptr);

    virtual QColor gradientColor() const { return m_gradientColor; }
    virtual void setGradientColor(const QColor &color) { m_gradientColor = color; }
    virtual QColor gradientColor2() const { return m_gradientColor2; }
    virtual void setGradientColor2(const QColor &color) { m_gradientColor2 = color; }

    // The band's outline in the view's y-up points.
    static QPainterPath bandOutline();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_gradientColor;
    QColor m_gradientColor2;
};

class RightScanView : public QWidget
{
    Q_OBJECT
public:
    explicit RightScanView(QWidget *parent = nullptr);

    virtual QColor gradientColor() const { return m_gradientColor; }
    virtual void setGradientColor(const QColor &color) { m_gradientColor = color; }
    virtual QColor gradientColor2() const { return m_gradientColor2; }
    virtual void setGradientColor2(const QColor &color) { m_gradientColor2 = color; }

    // LeftScanView's outline with every point (x, y) taken to (137 - x, 274 - y).
    static QPainterPath bandOutline();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_gradientColor;
    QColor m_gradientColor2;
};
