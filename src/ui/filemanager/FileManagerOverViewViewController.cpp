#include "ui/filemanager/FileManagerOverViewViewController.h"

#include "ui/filemanager/FileManagerShredViewController.h"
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

#include <QLabel>

namespace {
QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}
} // namespace

FileManagerOverViewViewController::FileManagerOverViewViewController(QWidget *parent)
    : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("FileManagerOverViewViewController"));
}

void FileManagerOverViewViewController::loadView()
{
    dropImageView = new ImageView(this);
    dropImageView->setObjectName(QStringLiteral("dropImageView"));
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    descLabel = new QLabel(this);
    descLabel->setObjectName(QStringLiteral("descLabel"));
    descLabel->setWordWrap(true);
    viewFileBgView = new ScanBtnBGView(this);
    viewFileBgView->setObjectName(QStringLiteral("viewFileBgView"));
    viewFileBtn = new BtnView(this);
    viewFileBtn->setObjectName(QStringLiteral("viewFileBtn"));
    shredBgView = new ScanBtnBGView(this);
    shredBgView->setObjectName(QStringLiteral("shredBgView"));
    shredBtn = new BtnView(this);
    shredBtn->setObjectName(QStringLiteral("shredBtn"));
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    for (BtnView *b : {viewFileBtn.data(), shredBtn.data()})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(viewFileBtn, &QAbstractButton::clicked, this, [this] { watchAction(); });
    connect(shredBtn, &QAbstractButton::clicked, this, [this] { watchShredView(); });
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    layoutViews();
}

void FileManagerOverViewViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    viewFileBtn->setCell(std::make_unique<CenterBtnCellView>());
    shredBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void FileManagerOverViewViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    layoutViews();
}

void FileManagerOverViewViewController::layoutViews()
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
    viewFileBgView->setGeometry(textLeft, buttonTop, 150, 44);
    viewFileBtn->setGeometry(textLeft, buttonTop, 150, 44);
    shredBgView->setGeometry(textLeft + 170, buttonTop, 150, 44);
    shredBtn->setGeometry(textLeft + 170, buttonTop, 150, 44);
    dropImageView->setGeometry(w - image - 56, (h - image) / 2, image, image);
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void FileManagerOverViewViewController::viewWillAppear()
{
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    setView();
    if (ToolKitRootViewController *root = rootScreen())
        if (auto *top = qobject_cast<ToolKitTopViewController *>(root->childViewController(0)))
            top->setTopBtn();
}

void FileManagerOverViewViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void FileManagerOverViewViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
    layoutViews();
}

void FileManagerOverViewViewController::SwitchLanguage()
{
    setView();
}

void FileManagerOverViewViewController::setView()
{
    loadViewIfNeeded();
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(L(QStringLiteral("File Manager")));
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

void FileManagerOverViewViewController::setBtn()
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
    style(viewFileBtn, viewFileBgView, viewFileBGLayer, QStringLiteral("View Files"));
    style(shredBtn, shredBgView, shredBGLayer, QStringLiteral("Crush File"));
}

void FileManagerOverViewViewController::watchAction()
{
    showScreen(statusEnum::watchFile, TabViewController::Transition::SlideLeft);
}

void FileManagerOverViewViewController::watchShredView()
{
    WindowController *controller = FileManagerShredWindowController::windowController;
    if (!controller)
        controller = SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                               QStringLiteral("FileManagerShredWindowController"));
    if (controller)
        controller->showWindow();
}

void FileManagerOverViewViewController::backAction()
{
    backToMainWindow(window());
}
