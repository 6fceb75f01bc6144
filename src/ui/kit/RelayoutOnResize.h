#pragma once

#include <QResizeEvent>

#include <algorithm>
#include <functional>

class QWidget;

// A screen whose views take frames worked out from its size, for a size of
// at least minWidth x minHeight (a smaller screen clips them): they are laid
// out once built and again on every resize.
template <class Base, int minWidth = 0, int minHeight = 0>
class RelayoutOnResize : public Base
{
public:
    using Base::Base;

protected:
    // Makes the views; they are laid out right after.
    virtual void buildViews() = 0;
    virtual void layoutViews(int width, int height) = 0;

    void loadView() override
    {
        buildViews();
        m_built = true;
        relayout();
    }

    void relayout()
    {
        if (m_built)
            layoutViews(std::max(this->width(), minWidth), std::max(this->height(), minHeight));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        Base::resizeEvent(event);
        relayout();
    }

private:
    bool m_built = false;
};

// The same for a screen that builds its own views and keeps its layout
// elsewhere (a frame it shares, a layout of its own): lays `view` out by
// `layout` now and again after each of its resizes. The layout runs before
// the view's own resizeEvent().
void relayoutOnResize(QWidget *view, std::function<void()> layout);
