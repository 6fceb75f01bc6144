/*
 * Resets the page area to full opacity on each appearance and passes horizontal flicks to the top
 * bar.
 */
#include "ui/shell/BottomTabViewController.h"

#include "ui/shell/RootMainViewController.h"
#include "ui/shell/TopMainViewController.h"

#include <QWheelEvent>

BottomTabViewController::BottomTabViewController(QWidget *parent) : TabViewController(parent)
{
    setObjectName(QStringLiteral("BottomTabViewController"));
}

void BottomTabViewController::viewWillAppear()
{
    TabViewController::viewWillAppear();
    setAlphaValue(1.0);
}

void BottomTabViewController::wheelEvent(QWheelEvent *event)
{
    TabViewController::wheelEvent(event);
    // Only the event that begins the momentum phase goes on, so later events of the same flick
    // request no further pages.
    if (m_swipe.momentumPhase(event) != SwipeTracker::Began)
        return;
    auto *top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    if (!top)
        return;
    top->swipe(SwipeTracker::horizontalDelta(event));
}
