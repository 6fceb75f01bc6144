#include "ui/toolkit/ToolKitRootViewController.h"

#include "ui/clean/CleanRootViewController.h"
#include "ui/shell/RootMainViewController.h"

#include <QMouseEvent>
#include <QSplitter>

ToolKitRootViewController::ToolKitRootViewController(ViewController *top, ViewController *screens, QWidget *parent)
    : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("ToolKitRootViewController"));
    if (top && screens)
        splitView = CleanRootViewController::stackPanes(this, top, screens);
}

void ToolKitRootViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
    nameWindow();
}

void ToolKitRootViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    // The window takes the product name while it is first shown.
    nameWindow();
}

void ToolKitRootViewController::setWindowWithoutTitle()
{
    RootMainViewController::setWindowWithoutTitle(this);
}

void ToolKitRootViewController::mousePressEvent(QMouseEvent *event)
{
    if (!RootMainViewController::moveWindowByBackground(this, event))
        ToolKitSuperViewController::mousePressEvent(event);
}

QString ToolKitRootViewController::featureWindowTitle() const
{
    return CleanRootViewController::featureWindowTitle(windowDelegate ? windowDelegate->featureInfo()
                                                                      : std::nullopt);
}

void ToolKitRootViewController::nameWindow()
{
    if (window() && window() != this)
        window()->setWindowTitle(featureWindowTitle());
}

void ToolKitRootViewController::SwitchLanguage()
{
    nameWindow();
}
