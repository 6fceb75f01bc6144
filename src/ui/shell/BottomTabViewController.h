#pragma once

#include "ui/shell/SwipeTracker.h"
#include "ui/shell/TabViewController.h"

// The page area of the main window: the status, cleaning and toolkit pages
// in module order. A horizontal flick over it asks the top bar to move to
// the next or previous page.
class BottomTabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit BottomTabViewController(QWidget *parent = nullptr);

    void viewWillAppear() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    SwipeTracker m_swipe;
};
