/*
 * Runs a layout at once and again on each resize of the view, through an event filter that is the
 * view's child and is deleted with it.
 */
#include "ui/kit/RelayoutOnResize.h"

#include <QEvent>
#include <QWidget>

namespace {

class ResizeFollower final : public QObject
{
public:
    ResizeFollower(QWidget *view, std::function<void()> layout) : QObject(view), m_layout(std::move(layout)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            m_layout();
        return false;
    }

private:
    std::function<void()> m_layout;
};

} // namespace

void relayoutOnResize(QWidget *view, std::function<void()> layout)
{
    // Called before the move below empties it.
    layout();
    view->installEventFilter(new ResizeFollower(view, std::move(layout)));
}
