#include "ui/wifi/WIFIOverViewViewController.h"

#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/wifi/WifiScreens.h"

#include <QLabel>

WIFIOverViewViewController::WIFIOverViewViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("WIFIOverViewViewController"));
}

void WIFIOverViewViewController::loadView()
{
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    descLabel = new QLabel(this);
    descLabel->setObjectName(QStringLiteral("descLabel"));
    descLabel->setWordWrap(true);
    imageView = new ImageView(this);
    imageView->setObjectName(QStringLiteral("imageView"));
    analysisBgView = new ScanBtnBGView(this);
    analysisBgView->setObjectName(QStringLiteral("analysisBgView"));
    analysisBtn = new BtnView(this);
    analysisBtn->setObjectName(QStringLiteral("analysisBtn"));
    analysisBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    connect(analysisBtn, &QAbstractButton::clicked, this, [this] { analysisAction(); });
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    layoutViews();
}

void WIFIOverViewViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    analysisBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void WIFIOverViewViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    layoutViews();
}

void WIFIOverViewViewController::layoutViews()
{
    if (!titleLabel)
        return;
    const int w = std::max(width(), 640);
    const int h = std::max(height(), 420);
    backBtn->setGeometry(16, 14, 32, 32);
    const int picture = 220;
    const int ox = std::max(40, (w - 760) / 2);
    const int oy = std::max(40, (h - picture) / 2);
    imageView->setGeometry(ox, oy, picture, picture);
    const int tx = ox + picture + 50;
    const int tw = std::max(200, w - tx - 40);
    titleLabel->setGeometry(tx, oy + 10, tw, 40);
    descLabel->setGeometry(tx, oy + 56, tw, 70);
    analysisBgView->setGeometry(tx, oy + 146, 180, 48);
    analysisBtn->setGeometry(analysisBgView->geometry());
    analysisBtn->raise();
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void WIFIOverViewViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
}

void WIFIOverViewViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void WIFIOverViewViewController::SwitchLanguage()
{
    setView();
}

void WIFIOverViewViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

void WIFIOverViewViewController::setView()
{
    loadViewIfNeeded();
    wifiscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    const std::optional<FeatureInfo> feature = wifiscreens::featureOf(this);
    titleLabel->setText(wifiscreens::L((feature ? feature->title : QString()) + QStringLiteral(" Analysis")));
    descLabel->setText(wifiscreens::L(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("wifi_title_font")), Qt::AlignLeft);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(QStringLiteral("wifi_desc_font")), Qt::AlignLeft | Qt::AlignTop);
    imageView->setImage(Images::named(QStringLiteral("l") + (feature ? feature->image : QString())));

    analysisBtn->setWantsLayer(true);
    if (dynamic_cast<CenterBtnCellView *>(analysisBtn->cell())) {
        analysisBtn->setEnabled(true);
        analysisBtn->setAttributedTitle(UIUtil::getStringAttribute(
            wifiscreens::L(QStringLiteral("Analysis")), UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")),
            Qt::AlignHCenter));
    }
    // A new plate every time, so the gradient follows the theme in force.
    GradientLayer plate = UIUtil::getLayer(QRectF(analysisBtn->geometry()),
                                           UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")),
                                           {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    plate.masksToBounds = true;
    plate.cornerRadius = 20;
    analysisBgView->setWantsLayer(true);
    analysisBgView->setLayer(plate);

    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(wifiscreens::L(QStringLiteral("Back to Home")));
}

void WIFIOverViewViewController::analysisAction()
{
    // Outside a toolkit window there is nowhere to go.
    if (!qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController()))
        return;
    showScreen(statusEnum::rootView, TabViewController::Transition::SlideLeft);
}

void WIFIOverViewViewController::backAction()
{
    backToMainWindow(window());
}
