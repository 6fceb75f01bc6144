#include "ui/hider/HiddenOverViewViewController.h"

#include "ui/hider/HideSetPasscodeViewController.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitTopViewController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

using hider::L;

HiddenOverViewViewController::HiddenOverViewViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("HiddenOverViewViewController"));
    hider::prepareVaultForRun();
}

void HiddenOverViewViewController::loadView()
{
    dropImageView = new ImageView(this);
    dropImageView->setObjectName(QStringLiteral("dropImageView"));
    titleLabel = hider::makeLabel(this, "titleLabel");
    descLabel = hider::makeLabel(this, "descLabel");
    descLabel->setWordWrap(true);
    descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hideFileBgView = new ScanBtnBGView(this);
    hideFileBgView->setObjectName(QStringLiteral("hideFileBgView"));
    hideFileBtn = new BtnView(this);
    hideFileBtn->setObjectName(QStringLiteral("hideFileBtn"));
    encryptBgView = new ScanBtnBGView(this);
    encryptBgView->setObjectName(QStringLiteral("encryptBgView"));
    encryptBtn = new BtnView(this);
    encryptBtn->setObjectName(QStringLiteral("encryptBtn"));
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    for (BtnView *b : {hideFileBtn.data(), encryptBtn.data()})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(hideFileBtn, &QAbstractButton::clicked, this, [this] { hideAction(); });
    connect(encryptBtn, &QAbstractButton::clicked, this, [this] { encryptAction(); });
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    layoutViews();
}

void HiddenOverViewViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    hideFileBtn->setCell(std::make_unique<CenterBtnCellView>());
    encryptBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void HiddenOverViewViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    layoutViews();
}

void HiddenOverViewViewController::layoutViews()
{
    if (!titleLabel)
        return;
    const int w = std::max(width(), 640);
    const int h = std::max(height(), 360);
    backBtn->setGeometry(16, 14, 32, 32);
    const int image = std::min(240, h - 120);
    const int textLeft = 64;
    const int textWidth = std::max(200, w - image - textLeft - 80);
    titleLabel->setGeometry(textLeft, h / 2 - 120, textWidth, 44);
    descLabel->setGeometry(textLeft, h / 2 - 70, textWidth, 90);
    const int buttonTop = h / 2 + 40;
    hideFileBgView->setGeometry(textLeft, buttonTop, 150, 44);
    hideFileBtn->setGeometry(textLeft, buttonTop, 150, 44);
    encryptBgView->setGeometry(textLeft + 170, buttonTop, 150, 44);
    encryptBtn->setGeometry(textLeft + 170, buttonTop, 150, 44);
    dropImageView->setGeometry(w - image - 56, (h - image) / 2, image, image);
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void HiddenOverViewViewController::viewWillAppear()
{
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    setView();
    if (ToolKitRootViewController *root = rootScreen())
        if (auto *top = qobject_cast<ToolKitTopViewController *>(root->childViewController(0)))
            top->setTopBtn();
}

void HiddenOverViewViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void HiddenOverViewViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
    layoutViews();
}

void HiddenOverViewViewController::SwitchLanguage()
{
    setView();
}

void HiddenOverViewViewController::setView()
{
    loadViewIfNeeded();
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(L(QStringLiteral("Hide And Encrypt")));
    descLabel->setText(L(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("filemanager_view_title_font")), Qt::AlignLeft);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(QStringLiteral("filemanager_view_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setAutoFillBackground(true);
    dropImageView->setImage(Images::named(feature ? QStringLiteral("l") + feature->image : QStringLiteral("destination")));
    setBtn();
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(L(QStringLiteral("Back to Home")));
}

void HiddenOverViewViewController::setBtn()
{
    const auto style = [](BtnView *button, ScanBtnBGView *background, std::optional<GradientLayer> &stored,
                          const QString &title) {
        GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")),
                                               {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
        layer.cornerRadius = 20;
        layer.masksToBounds = true;
        stored = layer;
        button->setEnabled(true);
        button->setAttributedTitle(
            UIUtil::getStringAttribute(L(title), UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
        background->setLayer(layer);
    };
    style(hideFileBtn, hideFileBgView, hideBGLayer, QStringLiteral("Hide"));
    style(encryptBtn, encryptBgView, encryptBGLayer, QStringLiteral("Encrypt"));
}

void HiddenOverViewViewController::hideAction()
{
    showWindow(0);
}

void HiddenOverViewViewController::encryptAction()
{
    showWindow(1);
}

void HiddenOverViewViewController::backAction()
{
    backToMainWindow(window());
}

void HiddenOverViewViewController::showWindow(int kind)
{
    WindowController *controller = HideSetPasscodeWindowController::windowController;
    if (!controller)
        controller = SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                               QStringLiteral("HideSetPasscodeWindowController"));
    if (!controller)
        return;
    controller->loadWindowIfNeeded();
    auto *screen = qobject_cast<HideSetPasscodeViewController *>(controller->contentViewController());
    if (!screen)
        return;
    controller->showWindow();
    if (QMainWindow *w = controller->window()) {
        const QScreen *display = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (display) {
            QRect frame = w->frameGeometry();
            frame.moveCenter(display->availableGeometry().center());
            w->move(frame.topLeft());
        }
    }
    screen->controller = this;
    HideSetPasscodeViewController::kind = kind;
}
