#include "ui/clean/CleanRootViewController.h"

#include "ui/kit/SplitView.h"
#include "ui/shell/RootMainViewController.h"

#include <QMouseEvent>
#include <QWindow>

#include <QVBoxLayout>

CleanRootViewController::CleanRootViewController(ViewController *top, ViewController *screens, QWidget *parent)
    : CleanSuperViewController(parent)
{
    setObjectName(QStringLiteral("CleanRootViewController"));
    if (!top || !screens)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new SplitView(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    splitView = split;
    addChildViewController(top);
    addChildViewController(screens);
    split->addWidget(top);
    split->addWidget(screens);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
}

void CleanRootViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
}

void CleanRootViewController::setWindowWithoutTitle()
{
    QWidget *win = window();
    if (!win || win == this)
        return;
    win->setProperty("titleVisibility", QStringLiteral("hidden"));
    win->setProperty("movableByWindowBackground", true);
    win->setProperty("titlebarAppearsTransparent", true);
    win->setProperty("styleMask", win->property("styleMask").toInt() | RootMainViewController::kFullSizeContentView);
}

void CleanRootViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget *win = window();
    if (event->button() == Qt::LeftButton && win && win != this
        && win->property("movableByWindowBackground").toBool() && win->windowHandle()) {
        win->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    CleanSuperViewController::mousePressEvent(event);
}

void CleanRootViewController::viewDidAppear()
{
    CleanSuperViewController::viewDidAppear();
    if (!window() || window() == this)
        return;
    CleanWindowControllerProtocol *feature = windowDelegate;
    const auto info = feature ? feature->featureInfo() : std::nullopt;
    window()->setWindowTitle(info ? info->title : fallbackTitle);
}
