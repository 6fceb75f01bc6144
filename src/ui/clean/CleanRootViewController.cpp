#include "ui/clean/CleanRootViewController.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/SplitView.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/WindowController.h"

#include <QMouseEvent>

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
    RootMainViewController::setWindowWithoutTitle(this);
}

void CleanRootViewController::mousePressEvent(QMouseEvent *event)
{
    if (!RootMainViewController::moveWindowByBackground(this, event))
        CleanSuperViewController::mousePressEvent(event);
}

void CleanRootViewController::viewDidAppear()
{
    CleanSuperViewController::viewDidAppear();
    if (!window() || window() == this)
        return;
    window()->setWindowTitle(featureWindowTitle());
}

QString CleanRootViewController::featureWindowTitle() const
{
    const QString product = WindowController::productName();
    CleanWindowControllerProtocol *feature = windowDelegate;
    const auto info = feature ? feature->featureInfo() : std::nullopt;
    if (!info || info->title.isEmpty())
        return product;
    return SwitchLanguageService::getLocalString(info->title) + QStringLiteral(" \u2014 ") + product;
}

void CleanRootViewController::SwitchLanguage()
{
    if (window() && window() != this)
        window()->setWindowTitle(featureWindowTitle());
}
