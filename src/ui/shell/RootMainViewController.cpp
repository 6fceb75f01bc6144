/*
 * Stacks the top bar over the page area and lets the window be dragged by its background. Both
 * makers run when the view loads, and viewDidLoad() then publishes the children they made. Each
 * viewWillAppear() writes the window properties, one of which moveWindowByBackground() reads on a
 * mouse press.
 */
#include "ui/shell/RootMainViewController.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

QPointer<ViewController> RootMainViewController::topMainViewController;
QPointer<TabViewController> RootMainViewController::bottomTabViewController;

RootMainViewController::RootMainViewController(ChildMaker top, ChildMaker bottom, QWidget *parent)
    : ViewController(parent), m_makeTop(std::move(top)), m_makeBottom(std::move(bottom))
{
    setObjectName(QStringLiteral("RootMainViewController"));
}

void RootMainViewController::loadView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The top bar keeps its height; the page area takes the rest.
    int stretch = 0;
    // The order matters: viewDidLoad() finds the top bar as child 0 and the page area as child 1.
    // The stretch is 0 for the first and 1 for the second.
    for (const ChildMaker &make : {m_makeTop, m_makeBottom}) {
        if (ViewController *child = make ? make() : nullptr) {
            addChildViewController(child);
            child->loadViewIfNeeded();
            layout->addWidget(child, stretch);
        }
        stretch = 1;
    }
}

void RootMainViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    topMainViewController = childViewController(0);
    bottomTabViewController = qobject_cast<TabViewController *>(childViewController(1));
}

void RootMainViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    setWindowWithoutTitle();
}

void RootMainViewController::setWindowWithoutTitle()
{
    setWindowWithoutTitle(this);
}

void RootMainViewController::setWindowWithoutTitle(QWidget *screen)
{
    QWidget *win = screen->window();
    // A screen not yet placed in a window is its own window(), and must not get the properties
    // itself.
    if (!win || win == screen)
        return;
    win->setProperty("titleVisibility", QStringLiteral("hidden"));
    win->setProperty("movableByWindowBackground", true);
    win->setProperty("titlebarAppearsTransparent", true);
    // The bit is added to those already set; an unset property reads as 0 and becomes 0x8000.
    win->setProperty("styleMask", win->property("styleMask").toInt() | kFullSizeContentView);
}

bool RootMainViewController::moveWindowByBackground(QWidget *screen, QMouseEvent *event)
{
    QWidget *win = screen->window();
    if (event->button() != Qt::LeftButton || !win || win == screen
        || !win->property("movableByWindowBackground").toBool() || !win->windowHandle())
        return false;
    // From here the window system carries out the drag, so no move events are handled in this
    // class.
    win->windowHandle()->startSystemMove();
    event->accept();
    return true;
}

void RootMainViewController::mousePressEvent(QMouseEvent *event)
{
    if (!moveWindowByBackground(this, event))
        ViewController::mousePressEvent(event);
}
