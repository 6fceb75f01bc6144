#include "ui/toolkit/ToolKitTopViewController.h"

#include "ui/clean/TopViewController.h"
#include "ui/kit/Button.h"
#include "ui/kit/View.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QLabel>

namespace {

TopViewController::Parts partsOf(ToolKitTopViewController *bar)
{
    return {bar->backgroundView, bar->logoBtn, bar->productName, bar->modelBtn};
}

} // namespace

ToolKitTopViewController::ToolKitTopViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("ToolKitTopViewController"));
    setFixedHeight(TopViewController::kHeight);
}

void ToolKitTopViewController::loadView()
{
    TopViewController::buildBar(this, partsOf(this));
}

void ToolKitTopViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    TopViewController::layoutBar(this, partsOf(this));
    if (backgroundView && backgroundView->layer() && backgroundView->layer()->gradient)
        updateWindowStyleView();
}

void ToolKitTopViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    if (!rootViewController)
        rootViewController = qobject_cast<ToolKitRootViewController *>(parentViewController());
    TopViewController::layoutBar(this, partsOf(this));
    setTopBtn();
    updateWindowStyleView();
}

void ToolKitTopViewController::setTopBtn()
{
    ModuleInfoRef module;
    if (rootViewController && rootViewController->windowDelegate)
        module = rootViewController->windowDelegate->modelInfo();
    TopViewController::setModuleButton(modelBtn, module);
}

void ToolKitTopViewController::updateWindowStyleView()
{
    TopViewController::paintBar(this, partsOf(this));
}

void ToolKitTopViewController::SwitchLanguage()
{
    setTopBtn();
}
