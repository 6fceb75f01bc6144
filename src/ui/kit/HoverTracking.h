#pragma once

#include <QEnterEvent>
#include <QEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWidget>

// Pointer tracking as the kit's views expect it: `mouseEntered` and
// `mouseExited` follow the pointer over the view, and
// `viewDidMoveToWindow` runs each time the view is shown in a new window.
// A view placed in a window with the pointer elsewhere is told at once that
// the pointer is outside, so it starts with its exit look.
template <class Base>
class HoverTracking : public Base
{
public:
    using Base::Base;

protected:
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
    virtual void viewDidMoveToWindow() {}

    void enterEvent(QEnterEvent *event) override
    {
        Base::enterEvent(event);
        mouseEntered();
    }
    void leaveEvent(QEvent *event) override
    {
        Base::leaveEvent(event);
        mouseExited();
    }
    void showEvent(QShowEvent *event) override
    {
        Base::showEvent(event);
        if (this->window() != m_trackedWindow.data()) {
            m_trackedWindow = this->window();
            viewDidMoveToWindow();
            if (!this->underMouse())
                mouseExited();
        }
    }

private:
    QPointer<QWidget> m_trackedWindow;
};
