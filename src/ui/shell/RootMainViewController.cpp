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
    QWidget *win = window();
    if (!win || win == this)
        return;
    win->setProperty("titleVisibility", QStringLiteral("hidden"));
    win->setProperty("movableByWindowBackground", true);
    win->setProperty("titlebarAppearsTransparent", true);
    win->setProperty("styleMask", win->property("styleMask").toInt() | kFullSizeContentView);
}

void RootMainViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget *win = window();
    if (event->button() == Qt::LeftButton && win && win != this
        && win->property("movableByWindowBackground").toBool() && win->windowHandle()) {
        win->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    ViewController::mousePressEvent(event);
}
