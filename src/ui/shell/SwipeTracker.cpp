/*
 * Finds where a scroll's momentum starts by remembering the previous event, so events must pass
 * through one tracker in order.
 */
#include "ui/shell/SwipeTracker.h"

#include <QWheelEvent>

SwipeTracker::Phase SwipeTracker::momentumPhase(const QWheelEvent *event)
{
    if (event->phase() != Qt::ScrollMomentum) {
        m_inMomentum = false;
        return None;
    }
    if (m_inMomentum)
        return Changed;
    m_inMomentum = true;
    return Began;
}

double SwipeTracker::horizontalDelta(const QWheelEvent *event)
{
    // Pixel movement wins; angle steps serve devices without it.
    if (!event->pixelDelta().isNull())
        return event->pixelDelta().x();
    return event->angleDelta().x();
}
