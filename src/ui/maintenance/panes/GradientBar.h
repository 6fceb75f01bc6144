#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A rounded bar filled with a left-to-right gradient and an optional glow,
// the track and the fill of the battery gauges.
class GradientBar : public QWidget
{
    Q_OBJECT
public:
    explicit GradientBar(QWidget *parent = nullptr);
    void setColors(const QList<QColor> &colors);
    QList<QColor> colors() const { return m_colors; }
    // The gradient spans this width from the bar's left edge, so a partly
    // filled bar shows the colours the full track would at that place.
    void setGradientWidth(int width);
    void setShadowColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QColor> m_colors;
    QColor m_shadow;
    int m_gradientWidth = 0;
    double m_radius = 5.0;
};
