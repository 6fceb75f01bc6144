#include "ui/ntfs/USBOverViewViewController.h"

#include "core/AppModuleService.h"
#include "core/SettingInfo.h"
#include "engines/ntfs/USBServices.h"
#include "platform/Workspace.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/ntfs/NTFSScreens.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

#include <QLabel>
#include <QUrl>

using ntfsscreens::L;

USBOverViewViewController::USBOverViewViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("USBOverViewViewController"));
}

void USBOverViewViewController::loadView()
{
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    descLabel = new QLabel(this);
    descLabel->setObjectName(QStringLiteral("descLabel"));
    descLabel->setWordWrap(true);
    dropImageView = new ImageView(this);
    dropImageView->setObjectName(QStringLiteral("dropImageView"));
    viewFileBgView = new ScanBtnBGView(this);
    viewFileBgView->setObjectName(QStringLiteral("viewFileBgView"));
    viewFileBtn = new BtnView(this);
    viewFileBtn->setObjectName(QStringLiteral("viewFileBtn"));
    viewFileBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    connect(viewFileBtn, &QAbstractButton::clicked, this, [this] { watchAction(); });
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    layoutViews();
}

void USBOverViewViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    viewFileBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void USBOverViewViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    layoutViews();
}

void USBOverViewViewController::layoutViews()
{
    if (!titleLabel)
        return;
    const int w = std::max(width(), 640);
    const int h = std::max(height(), 420);
    backBtn->setGeometry(16, 14, 32, 32);
    const int picture = 220;
    const int ox = std::max(40, (w - 760) / 2);
    const int oy = std::max(40, (h - picture) / 2);
    dropImageView->setGeometry(ox, oy, picture, picture);
    const int tx = ox + picture + 50;
    const int tw = std::max(200, w - tx - 40);
    titleLabel->setGeometry(tx, oy + 10, tw, 40);
    descLabel->setGeometry(tx, oy + 56, tw, 70);
    viewFileBgView->setGeometry(tx, oy + 146, 180, 48);
    viewFileBtn->setGeometry(viewFileBgView->geometry());
    viewFileBtn->raise();
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void USBOverViewViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
}

void USBOverViewViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void USBOverViewViewController::SwitchLanguage()
{
    setView();
}

void USBOverViewViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

void USBOverViewViewController::setView()
{
    loadViewIfNeeded();
    const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
    titleLabel->setText(L(feature ? feature->title : QString()));
    descLabel->setText(L(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("filemanager_view_title_font")), Qt::AlignLeft);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(QStringLiteral("filemanager_view_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    ntfsscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    dropImageView->setImage(Images::named(feature ? QStringLiteral("l") + feature->image : QStringLiteral("destination")));
    setBtn();
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(L(QStringLiteral("Back to Home")));
}

void USBOverViewViewController::setBtn()
{
    if (dynamic_cast<CenterBtnCellView *>(viewFileBtn->cell())) {
        viewFileBtn->setAttributedTitle(UIUtil::getStringAttribute(
            L(QStringLiteral("Write")), UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
        viewFileBtn->setEnabled(true);
    }
    // A new plate every time, so the gradient follows the theme in force.
    GradientLayer plate = UIUtil::getLayer(QRectF(viewFileBtn->geometry()),
                                           UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")),
                                           {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    plate.masksToBounds = true;
    plate.cornerRadius = 20;
    viewFileBGLayer = plate;
    viewFileBtn->setWantsLayer(true);
    viewFileBgView->setWantsLayer(true);
    viewFileBgView->setLayer(plate);
}

bool USBOverViewViewController::componentsInstalled()
{
    // Both are read every time: whatever the user installed since counts.
    const bool fuse = USBServices::fuseInstalled();
    const bool ntfs = USBServices::ntfsInstalled();
    return fuse && ntfs;
}

void USBOverViewViewController::watchAction()
{
    if (componentsInstalled()) {
        if (!qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController()))
            return;
        const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
        // Without a feature record the key would be "Detail" alone, which the table lacks.
        if (!feature || !ViewDictionary().contains(feature->title + rawValue(statusEnum::detail)))
            return;
        showScreen(statusEnum::detail, TabViewController::Transition::SlideLeft);
        return;
    }
    UIUtil::Alert alert;
    alert.style = UIUtil::Alert::Style::Warning;
    alert.messageText = L(QStringLiteral("Fail"));
    // What is missing here and how Debian installs it.
    alert.informativeText = L(QStringLiteral("Writing to NTFS needs ntfs-3g and FUSE. Install them with: sudo apt install ntfs-3g"));
    alert.buttons = {L(QStringLiteral("Guide")), L(QStringLiteral("OK"))};
    alert.returnKeyButton = 1;
    if (UIUtil::runModal(alert) != 0)
        return;
    const QUrl guide(SettingInfo::valueOf(AppModuleService::companyName() + QStringLiteral("ntfs-guide_link")));
    if (guide.isValid() && !guide.scheme().isEmpty())
        Workspace::openURL(guide);
}

void USBOverViewViewController::backAction()
{
    backToMainWindow(window());
}
