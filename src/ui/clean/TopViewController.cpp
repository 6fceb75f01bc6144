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
    backgroundView = new View(this);
    backgroundView->setObjectName(QStringLiteral("topBackground"));
    logoBtn = new Button(this);
    logoBtn->setObjectName(QStringLiteral("logoBtn"));
    productName = new QLabel(this);
    productName->setObjectName(QStringLiteral("productName"));
    modelBtn = new Button(this);
    modelBtn->setObjectName(QStringLiteral("modelBtn"));
    modelBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    modelBtn->setImagePosition(Button::ImageLeft);
    modelBtn->setIconSize(QSize(28, 28));
    // Made while the bar is being shown: children must be shown themselves.
    for (QWidget *w : {static_cast<QWidget *>(backgroundView), static_cast<QWidget *>(logoBtn),
                       static_cast<QWidget *>(productName), static_cast<QWidget *>(modelBtn)})
        w->show();
    layoutControls();
}

void TopViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    layoutControls();
    if (backgroundView && backgroundView->layer() && backgroundView->layer()->gradient)
        updateWindowStyleView();
}

void TopViewController::layoutControls()
{
    if (!modelBtn)
        return;
    backgroundView->setGeometry(rect());
    logoBtn->setGeometry(16, 12, 32, 32);
    productName->setGeometry(56, 12, 200, 32);
    modelBtn->setGeometry(16, 8, 130, 40);
}

void TopViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    if (!rootViewController)
        rootViewController = qobject_cast<CleanRootViewController *>(parentViewController());
    layoutControls();
    setTopBtn();
    updateWindowStyleView();
}

void TopViewController::setTopBtn()
{
    if (!modelBtn)
        return;
    modelBtn->setImage(Images::named(QStringLiteral("logo")));
    modelBtn->setFocusPolicy(Qt::NoFocus);
    QString title;
    if (rootViewController && rootViewController->windowDelegate)
        if (ModuleInfoRef module = rootViewController->windowDelegate->modelInfo())
            title = SwitchLanguageService::getLocalString(module->title);
    UIUtil::setBtnAttribute(modelBtn, title, UIInfo::nsMyUI(QStringLiteral("clean_top_select_btn_font")), false);
}

void TopViewController::updateWindowStyleView()
{
    productName->hide();
    logoBtn->hide();
    const QString name =
        RootMainWindowController::appearanceNameOf(RootMainWindowController::rootMainWindowController());
    if (name == QLatin1String("NSAppearanceNameDarkAqua")) {
        backgroundView->setLayer(UIUtil::getLayer(QRectF(rect()), UIInfo::nsGradualColor(QStringLiteral("top_bg_gradual")),
                                  {0.0, 1.0}, QPointF(0, 0), QPointF(1, 1)));
    } else {
        Layer plain;
        plain.backgroundColor = Qt::white;
        backgroundView->setLayer(plain);
    }
}

void TopViewController::SwitchLanguage()
{
    setTopBtn();
}
