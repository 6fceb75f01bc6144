/*
 * Gates the way to the disk page behind a test of the installed components. The base class builds
 * the widgets and loadView gives them this screen's names; setView then fills in the feature's
 * texts and the button. A press arrives through mainAction in watchAction, which either slides on
 * to the detail screen or shows a warning that can open a guide page.
 */
#include "ui/ntfs/USBOverViewViewController.h"

#include "core/AppModuleService.h"
#include "core/SettingInfo.h"
#include "engines/ntfs/USBServices.h"
#include "ui/kit/UIUtil.h"
#include "ui/ntfs/NTFSScreens.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

#include <QUrl>

using ntfsscreens::L;

USBOverViewViewController::USBOverViewViewController(QWidget *parent) : ToolKitIntroViewController(parent)
{
    setObjectName(QStringLiteral("USBOverViewViewController"));
}

void USBOverViewViewController::loadView()
{
    ToolKitIntroViewController::loadView();
    // Second names for the base class's widgets, not new ones: a change through either name shows
    // in both.
    dropImageView = imageView;
    viewFileBtn = mainBtn;
    viewFileBgView = mainBgView;
}

void USBOverViewViewController::setView()
{
    const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
    fillFileToolIntro(feature ? feature->title : QString());
    setBtn();
}

void USBOverViewViewController::setBtn()
{
    viewFileBGLayer = setMainButton(L(QStringLiteral("Write")));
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
        showScreenIfAny(statusEnum::detail, TabViewController::Transition::SlideLeft);
        return;
    }
    UIUtil::Alert alert;
    alert.style = UIUtil::Alert::Style::Warning;
    alert.messageText = L(QStringLiteral("Fail"));
    // What is missing here and how Debian installs it.
    alert.informativeText =
        L(QStringLiteral("Writing to NTFS needs ntfs-3g and FUSE. Install them with: sudo apt install ntfs-3g"));
    alert.buttons = {L(QStringLiteral("Guide")), L(QStringLiteral("OK"))};
    // Return presses the button at index 1, OK; only index 0, Guide, goes on to the link.
    alert.returnKeyButton = 1;
    if (UIUtil::runModal(alert) != 0)
        return;
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it.
    UIUtil::openLink(QUrl(SettingInfo::valueOf(AppModuleService::companyName() + QStringLiteral("ntfs-guide_link")),
                          QUrl::StrictMode));
}
