#pragma once

#include "ui/kit/View.h"

#include <QPointer>
#include <QTimer>

// Views behind buttons that change their layer's shadow as the pointer
// enters and leaves them.

// The step counter and timer both views carry.
class HoverShadowView : public View
{
    Q_OBJECT
public:
    using View::View;

    double count = 0;
    QPointer<QTimer> timer;
};

// Behind the home pages' feature buttons: a black shadow that tightens and
// lightens on hover (inset 10, opacity 0.2) and widens and darkens at rest
// (inset 13, opacity 1).
class BtnBackgroundView : public HoverShadowView
{
    Q_OBJECT
public:
    explicit BtnBackgroundView(QWidget *parent = nullptr);

    // One step of a shadow widening from the resting inset towards the
    // hover inset (12, 11, 10); the fourth step stops `timer`. (Named so
    // because QWidget::update repaints.)
    virtual void updateStep();

protected:
    void mouseEntered() override;
    void mouseExited() override;
};

// Behind the screens' main action buttons: the pointing hand on hover and
// a shadow in the clear colour (nothing reads its counter or timer).
class ScanBtnBGView : public HoverShadowView
{
    Q_OBJECT
public:
    explicit ScanBtnBGView(QWidget *parent = nullptr);

protected:
    void mouseEntered() override;
    void mouseExited() override;
};
