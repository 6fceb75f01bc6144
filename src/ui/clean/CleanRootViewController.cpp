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
    if (top && screens)
        splitView = stackPanes(this, top, screens);
}

QSplitter *CleanRootViewController::stackPanes(ViewController *root, ViewController *top, ViewController *screens)
{
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new SplitView(Qt::Vertical, root);
    split->setChildrenCollapsible(false);
    root->addChildViewController(top);
    root->addChildViewController(screens);
    split->addWidget(top);
    split->addWidget(screens);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    return split;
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
    CleanWindowControllerProtocol *feature = windowDelegate;
    return featureWindowTitle(feature ? feature->featureInfo() : std::nullopt);
}

QString CleanRootViewController::featureWindowTitle(const std::optional<FeatureInfo> &info)
{
    const QString product = WindowController::productName();
    if (!info || info->title.isEmpty())
        return product;
    return SwitchLanguageService::getLocalString(info->title) + QStringLiteral(" \u2014 ") + product;
}

void CleanRootViewController::SwitchLanguage()
{
    if (window() && window() != this)
        window()->setWindowTitle(featureWindowTitle());
}
