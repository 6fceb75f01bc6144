#pragma once

#include "ui/kit/RingLayer.h"

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

// The progress ring of the scan and overview screens: a ring painted with a
// vertical gradient that fills clockwise from the top. Targets arrive
// faster than the ring can show them, so it animates one target at a time
// (one second per step, easing in and out) and parks the newest target
// that arrives meanwhile; older parked targets are dropped. A target above
// 1 saturates the ring: later targets are ignored until a reset.
class ScanAnimationView : public QWidget
{
    Q_OBJECT
public:
    explicit ScanAnimationView(QWidget *parent = nullptr);

    QColor loadColor = QColor(255, 165, 0);
    double lineWidth = 10;
    QRectF rect;
    double radius = 68;
    QList<QColor> gradientColor;
    // The stroke-end animation built last.
    QPointer<QVariantAnimation> caAnimation;
    float fromValue = 0;
    float toValue = 0;
    bool singleFinish = false;
    QList<float> waitEvent;

    // Builds the ring (shown empty); `color` is not used.
    virtual void origianDraw(const QRectF &rect, const QColor &color, const QList<QColor> &gradientColor,
                             double lineWidth, double radius);
    virtual void getAnimation(float fromValue, float toValue, double duration);
    // A target stroke end, or with `isRestart` a reset to empty.
    virtual void start(float value, bool isRestart);
    // Shows the ring full at once.
    virtual void restart();
    // Told when an added animation ends: `finished` is false when it was
    // removed or replaced before its end.
    virtual void animationDidStop(QVariantAnimation *animation, bool finished);

    // The ring's layers (none before origianDraw) and the stroke end shown now.
    const std::optional<RingLayer> &ringLayer() const { return m_ring; }
    double presentedStrokeEnd() const;
    bool hasAnimation() const { return m_attached != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void removeAnimation();
    void addAnimation();

    std::optional<RingLayer> m_ring;
    QPointer<QVariantAnimation> m_attached;
    // The value a finished animation keeps showing.
    std::optional<double> m_held;
};
