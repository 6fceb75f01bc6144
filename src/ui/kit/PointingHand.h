#pragma once

#include "ui/kit/HoverTracking.h"

#include <QLabel>
#include <QMouseEvent>

// The pointing hand while the pointer is over the view, the arrow when it
// leaves: the feedback of every clickable view of the kit. `Base` tracks
// the pointer (a HoverTracking view, such as Button).
template <class Base>
class PointingHand : public Base
{
public:
    using Base::Base;

protected:
    void mouseEntered() override { this->setCursor(Qt::PointingHandCursor); }
    void mouseExited() override { this->setCursor(Qt::ArrowCursor); }
};

// A text field that acts on a press (after the field's own handling), also
// when it sits in a list row.
class ClickableTextField : public PointingHand<HoverTracking<QLabel>>
{
    Q_OBJECT
public:
    explicit ClickableTextField(QWidget *parent = nullptr) : PointingHand<HoverTracking<QLabel>>(parent)
    {
        setProperty("kitClickable", true);
    }

protected:
    // What a click does; subclasses replace it.
    virtual void mouseDown() {}
    void mousePressEvent(QMouseEvent *event) override
    {
        PointingHand<HoverTracking<QLabel>>::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            mouseDown();
    }
};
