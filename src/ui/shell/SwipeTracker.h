#pragma once

#include <QtGlobal>

class QWheelEvent;

// Tells the beginning of a scroll's momentum from the rest. Qt marks every
// momentum event alike, so the first one after any other phase is the
// beginning. Trackpads that give no momentum (most on X11 and Wayland) and
// mouse wheels never begin one.
class SwipeTracker
{
public:
    enum Phase { None = 0, Began = 1, Changed = 2 };

    // The momentum phase of the event.
    Phase momentumPhase(const QWheelEvent *event);
    // The horizontal movement of the event, in the window system's sense.
    static double horizontalDelta(const QWheelEvent *event);

private:
    bool m_inMomentum = false;
};
