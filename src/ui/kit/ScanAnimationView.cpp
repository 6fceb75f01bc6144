/*
 * Animates the drawn share of a gradient ring towards the values given to start(). origianDraw()
 * builds the ring, getAnimation() prepares an animation in caAnimation, and addAnimation()
 * attaches and starts it as m_attached. While a value plays, singleFinish is false and start()
 * keeps just the newest value, which animationDidStop() plays next. The ring's own strokeEnd stays
 * 0: painting puts the running animation's value, or the end value kept in m_held, into a copy.
 */
#include "ui/kit/ScanAnimationView.h"

#include "ui/kit/AnimationSettings.h"

#include <QEasingCurve>
#include <QPainter>

namespace {

// The platform's ease-in-ease-out timing curve.
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

ScanAnimationView::ScanAnimationView(QWidget *parent) : QWidget(parent) {}

void ScanAnimationView::origianDraw(const QRectF &rect, const QColor &, const QList<QColor> &gradientColor,
                                    double lineWidth, double radius)
{
    this->lineWidth = lineWidth;
    this->radius = radius;
    this->rect = rect;
    this->gradientColor = gradientColor;

    RingLayer ring;
    GradientLayer gradient;
    gradient.frame = rect;
    gradient.startPoint = QPointF(0, 1);
    gradient.endPoint = QPointF(0, 0);
    gradient.colors = gradientColor;
    ring.gradient = gradient;
    // From the top, clockwise, stopping one degree short of the top.
    QPainterPath bezier;
    appendArc(bezier, rect.center(), radius, 90, 451, true);
    ring.shape.path = CGPath(bezier);
    // Under a gradient this colour is not seen, but it must not be clear, or the stroke would drop
    // out of the mask.
    ring.shape.strokeColor = Qt::gray;
    ring.shape.fillColor = Qt::transparent;
    ring.shape.lineWidth = lineWidth;
    ring.shape.lineCap = Qt::RoundCap;
    ring.shape.strokeEnd = 0;
    removeAnimation();
    m_ring = ring;
    m_held.reset();

    // The run from 0 to 0 draws nothing, yet its end sets singleFinish, which start() needs before
    // it plays a value.
    fromValue = 0;
    toValue = 0;
    getAnimation(fromValue, toValue, 0);
    addAnimation();
}

void ScanAnimationView::getAnimation(float fromValue, float toValue, double duration)
{
    // An attached animation is left for removeAnimation() to delete.
    if (caAnimation && caAnimation != m_attached)
        caAnimation->deleteLater();
    auto *animation = new QVariantAnimation(this);
    animation->setLoopCount(1);
    animation->setDuration(AnimationSettings::duration(int(duration * 1000)));
    animation->setStartValue(double(fromValue));
    animation->setEndValue(double(toValue));
    animation->setEasingCurve(easeInEaseOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The end is told after the current event, as the platform tells it,
    // also for an animation that ends as soon as it starts.
    connect(
        animation, &QAbstractAnimation::finished, this, [this, animation] { animationDidStop(animation, true); },
        Qt::QueuedConnection);
    caAnimation = animation;
}

void ScanAnimationView::removeAnimation()
{
    QVariantAnimation *attached = m_attached;
    m_attached = nullptr;
    m_held.reset();
    if (!attached)
        return;
    if (attached->state() == QAbstractAnimation::Running) {
        attached->stop();
        QMetaObject::invokeMethod(
            this, [this, attached] { animationDidStop(attached, false); }, Qt::QueuedConnection);
    }
    // The current one stays: getAnimation() deletes it when it makes the next.
    if (attached != caAnimation)
        attached->deleteLater();
    update();
}

void ScanAnimationView::addAnimation()
{
    if (!m_ring || !caAnimation)
        return;
    if (m_attached && m_attached != caAnimation)
        removeAnimation();
    m_attached = caAnimation;
    m_held.reset();
    QVariantAnimation *animation = caAnimation;
    // Connected before start(), which can finish a zero-length animation at once. Without the held
    // value the ring would fall back to strokeEnd 0 when the animation stops.
    connect(animation, &QAbstractAnimation::finished, this, [this, animation] {
        if (m_attached == animation)
            m_held = animation->endValue().toDouble();
    });
    animation->start();
    update();
}

void ScanAnimationView::start(float value, bool isRestart)
{
    if (isRestart) {
        toValue = 0;
        fromValue = 0;
        if (m_ring)
            removeAnimation();
        getAnimation(fromValue, toValue, 0);
        if (m_ring)
            addAnimation();
        return;
    }
    // After a target above 1, further values are ignored until a restart or a new ring puts
    // toValue back to 0.
    if (toValue > 1)
        return;
    // If 0.5 and then 0.7 come in while 0 to 0.3 plays, 0.7 replaces 0.5 and the next run goes
    // from 0.3 to 0.7.
    if (!singleFinish) {
        toValue = value;
        if (waitEvent.isEmpty())
            waitEvent.append(value);
        else
            waitEvent[0] = value;
        return;
    }
    waitEvent.clear();
    singleFinish = false;
    toValue = value;
    if (m_ring)
        removeAnimation();
    getAnimation(fromValue, toValue, 1);
    // The next run starts where this one ends; getAnimation() has already taken the old start.
    fromValue = toValue;
    if (m_ring)
        addAnimation();
}

void ScanAnimationView::restart()
{
    getAnimation(0, 1, 0);
    if (m_ring)
        addAnimation();
}

void ScanAnimationView::animationDidStop(QVariantAnimation *, bool finished)
{
    // A removed animation stops here, so it neither sets singleFinish nor plays the waiting value.
    if (!finished)
        return;
    singleFinish = true;
    if (toValue <= 1 && !waitEvent.isEmpty())
        start(toValue, false);
}

double ScanAnimationView::presentedStrokeEnd() const
{
    if (m_held)
        return *m_held;
    if (m_attached && m_attached->state() == QAbstractAnimation::Running)
        return m_attached->currentValue().toDouble();
    return m_ring ? m_ring->shape.strokeEnd : 0;
}

void ScanAnimationView::paintEvent(QPaintEvent *)
{
    if (!m_ring)
        return;
    QPainter painter(this);
    RingLayer ring = *m_ring;
    ring.shape.strokeEnd = presentedStrokeEnd();
    // The member rect hides QWidget::rect(), hence the qualified call.
    ring.paint(painter, QRectF(QWidget::rect()));
}
