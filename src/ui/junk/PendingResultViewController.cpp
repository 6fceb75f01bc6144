/*
 * Shows the feature's title above a fixed message, with two buttons to leave by. loadView builds
 * the views; viewWillAppear and SwitchLanguage both run setView, which reads the feature from its
 * window, sets texts, fonts and images again and ends in layoutViews. Both buttons go through
 * returnToScanScreen, and the home button then calls up the main window as well.
 */
#include "ui/junk/PendingResultViewController.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QLabel>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

} // namespace

PendingResultViewController::PendingResultViewController(QWidget *parent) : CleanSuperViewController(parent)
{
    setObjectName(QStringLiteral("PendingResultViewController"));
}

void PendingResultViewController::loadView()
{
    backBtn = new NewBackBtnView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    homeBtn = new HomeBackView(this);
    homeBtn->setObjectName(QStringLiteral("homeBtn"));
    // The casts give the braced list one element type, as the two buttons are of different
    // classes.
    for (Button *b : {static_cast<Button *>(backBtn), static_cast<Button *>(homeBtn)}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(24, 24));
    }
    featureTextField = cleanscreens::makeLabel(this, "featureTextField");
    featureTextField->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    messageTextField = cleanscreens::makeLabel(this, "messageTextField");
    messageTextField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageTextField->setWordWrap(true);
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    connect(homeBtn, &QAbstractButton::clicked, this, [this] { backHomeAction(); });
    layoutViews();
}

void PendingResultViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    layoutViews();
}

void PendingResultViewController::layoutViews()
{
    // A resize can come before loadView has built the views. backBtn is made first there, so while
    // it is null the others are too.
    if (!backBtn)
        return;
    const int w = width();
    const int h = height();
    backBtn->setGeometry(14, 14, 32, 32);
    homeBtn->setGeometry(50, 14, 32, 32);
    // The text column leaves 40 points on each side but stays between 200 and 560 wide. At w = 760
    // it is 560 wide and starts at 100; at w = 500 it is 420 wide and starts at 40.
    const int textWidth = std::max(std::min(w - 80, 560), 200);
    featureTextField->setGeometry((w - textWidth) / 2, h / 2 - 64, textWidth, 48);
    messageTextField->setGeometry((w - textWidth) / 2, h / 2 - 8, textWidth, 72);
    // The shadow is first asked for in viewDidAppear, after the earliest layouts have run.
    if (m_darkTopShadowView)
        m_darkTopShadowView->setGeometry(0, 0, w, 8);
}

void PendingResultViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setView();
}

void PendingResultViewController::viewDidAppear()
{
    CleanSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void PendingResultViewController::setView()
{
    // A change of language can reach this method before the screen was ever shown, and the labels
    // are used unchecked below.
    loadViewIfNeeded();
    cleanscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("clean_main_bg_color")));
    CleanWindowControllerProtocol *window = featureWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    featureTextField->setText(feature ? L(feature->title) : QString());
    UIUtil::setTextAttribute(featureTextField, UIInfo::nsMyUI(QStringLiteral("scan_view_title_font")),
                             Qt::AlignHCenter | Qt::AlignBottom);
    messageTextField->setText(L(QStringLiteral("This version cannot list these results yet.")));
    UIUtil::setTextAttribute(messageTextField, UIInfo::nsMyUI(QStringLiteral("scan_view_description_font")),
                             Qt::AlignHCenter | Qt::AlignTop);
    backBtn->setImage(Images::named(QStringLiteral("Back")));
    backBtn->setToolTip(L(QStringLiteral("Back")));
    homeBtn->setImage(Images::named(QStringLiteral("Home")));
    homeBtn->setToolTip(L(QStringLiteral("Back to Home")));
    layoutViews();
}

void PendingResultViewController::setDrakTopShadowView()
{
    // The override hides the base's overload of the same name, so the call has to be qualified.
    // The layout afterwards gives the shadow its place and width.
    CleanSuperViewController::setDrakTopShadowView(m_darkTopShadowView);
    layoutViews();
}

void PendingResultViewController::SwitchLanguage()
{
    setView();
}

void PendingResultViewController::returnToScanScreen(TabViewController::Transition option)
{
    CleanBottomTabViewController *tabs = cleanscreens::tabControllerOf(this);
    CleanWindowControllerProtocol *window = featureWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    // Without a tab controller or a feature, or when no tab index is found below, the window stays
    // on this screen.
    if (!tabs || !feature)
        return;
    if (const std::optional<int> index = cleanscreens::tabIndex(feature->title, rawValue(statusEnum::scan)))
        cleanscreens::switchTab(tabs, feature->title, statusEnum::scan, *index, option);
}

void PendingResultViewController::backAction()
{
    returnToScanScreen(TabViewController::Transition::SlideRight);
}

void PendingResultViewController::backHomeAction()
{
    // The scan screen is swapped in without a slide, before the main window is called up. If that
    // switch cannot be made, the way home still works.
    returnToScanScreen(TabViewController::Transition::None);
    backToMainWindow(window());
}
