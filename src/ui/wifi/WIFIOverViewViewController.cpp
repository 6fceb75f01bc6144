/*
 * Fills the Wi-Fi tool's intro screen from the feature's record and slides on to the tool's root
 * screen when the main button is used. The base class supplies the widgets and the layout of the
 * texts.
 */
#include "ui/wifi/WIFIOverViewViewController.h"

#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/wifi/WifiScreens.h"

WIFIOverViewViewController::WIFIOverViewViewController(QWidget *parent) : ToolKitIntroViewController(parent)
{
    setObjectName(QStringLiteral("WIFIOverViewViewController"));
}

void WIFIOverViewViewController::loadView()
{
    // The base has to run first, because the two pointers below only alias widgets it holds.
    ToolKitIntroViewController::loadView();
    analysisBtn = mainBtn;
    analysisBgView = mainBgView;
}

void WIFIOverViewViewController::setView()
{
    const std::optional<FeatureInfo> feature = wifiscreens::featureOf(this);
    // The picture's name is the feature's image with "l" in front. Without a feature the
    // description is empty.
    fillIntro(wifiscreens::L((feature ? feature->title : QString()) + QStringLiteral(" Analysis")),
              wifiscreens::L(feature ? feature->description : QString()), QStringLiteral("wifi_title_font"),
              QStringLiteral("wifi_desc_font"), QStringLiteral("l") + (feature ? feature->image : QString()));
    setMainButton(wifiscreens::L(QStringLiteral("Analysis")));
}

void WIFIOverViewViewController::analysisAction()
{
    // Outside a toolkit window there is nowhere to go.
    if (!qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController()))
        return;
    showScreen(statusEnum::rootView, TabViewController::Transition::SlideLeft);
}
