#include "ui/clean/TopViewController.h"

#include "ui/clean/CleanRootViewController.h"
#include "ui/kit/Button.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/RootMainWindowController.h"

#include <QLabel>

TopViewController::TopViewController(QWidget *parent) : CleanSuperViewController(parent)
{
    setObjectName(QStringLiteral("TopViewController"));
    setFixedHeight(kHeight);
}

void TopViewController::loadView()
{
    buildBar(this, parts());
}

void TopViewController::buildBar(QWidget *bar, Parts parts)
{
    parts.backgroundView = new View(bar);
    parts.backgroundView->setObjectName(QStringLiteral("topBackground"));
    parts.logoBtn = new Button(bar);
    parts.logoBtn->setObjectName(QStringLiteral("logoBtn"));
    parts.productName = new QLabel(bar);
    parts.productName->setObjectName(QStringLiteral("productName"));
    parts.modelBtn = new Button(bar);
    parts.modelBtn->setObjectName(QStringLiteral("modelBtn"));
    parts.modelBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    parts.modelBtn->setImagePosition(Button::ImageLeft);
    parts.modelBtn->setIconSize(QSize(28, 28));
    // Made while the bar is being shown: children must be shown themselves.
    for (QWidget *w : {static_cast<QWidget *>(parts.backgroundView), static_cast<QWidget *>(parts.logoBtn),
                       static_cast<QWidget *>(parts.productName), static_cast<QWidget *>(parts.modelBtn)})
        w->show();
    layoutBar(bar, parts);
}

void TopViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    layoutBar(this, parts());
    if (backgroundView && backgroundView->layer() && backgroundView->layer()->gradient)
        updateWindowStyleView();
}

void TopViewController::layoutBar(QWidget *bar, Parts parts)
{
    if (!parts.modelBtn)
        return;
    parts.backgroundView->setGeometry(bar->rect());
    parts.logoBtn->setGeometry(16, 12, 32, 32);
    parts.productName->setGeometry(56, 12, 200, 32);
    parts.modelBtn->setGeometry(16, 8, 130, 40);
}

void TopViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    if (!rootViewController)
        rootViewController = qobject_cast<CleanRootViewController *>(parentViewController());
    layoutBar(this, parts());
    setTopBtn();
    updateWindowStyleView();
}

void TopViewController::setTopBtn()
{
    ModuleInfoRef module;
    if (rootViewController && rootViewController->windowDelegate)
        module = rootViewController->windowDelegate->modelInfo();
    setModuleButton(modelBtn, module);
}

void TopViewController::setModuleButton(Button *modelBtn, const ModuleInfoRef &module)
{
    if (!modelBtn)
        return;
    modelBtn->setImage(Images::named(QStringLiteral("logo")));
    modelBtn->setFocusPolicy(Qt::NoFocus);
    const QString title = module ? SwitchLanguageService::getLocalString(module->title) : QString();
    UIUtil::setBtnAttribute(modelBtn, title, UIInfo::nsMyUI(QStringLiteral("clean_top_select_btn_font")), false);
}

void TopViewController::updateWindowStyleView()
{
    paintBar(this, parts());
}

void TopViewController::paintBar(QWidget *bar, Parts parts)
{
    if (!parts.backgroundView)
        return;
    parts.productName->hide();
    parts.logoBtn->hide();
    const QString name =
        RootMainWindowController::appearanceNameOf(RootMainWindowController::rootMainWindowController());
    if (name == QLatin1String("NSAppearanceNameDarkAqua")) {
        parts.backgroundView->setLayer(UIUtil::getLayer(QRectF(bar->rect()),
                                                        UIInfo::nsGradualColor(QStringLiteral("top_bg_gradual")),
                                                        {0.0, 1.0}, QPointF(0, 0), QPointF(1, 1)));
    } else {
        Layer plain;
        plain.backgroundColor = Qt::white;
        parts.backgroundView->setLayer(plain);
    }
}

void TopViewController::SwitchLanguage()
{
    setTopBtn();
}
