/*
 * Enters the hider's two tab screens and its passcode window into name-keyed registries, each as a
 * factory, so no screen is built at registration.
 */
#include "ui/hider/HiderScenes.h"

#include "ui/hider/HiddenHideViewController.h"
#include "ui/hider/HiddenOverViewViewController.h"
#include "ui/hider/HideSetPasscodeViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerHiderScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("HideOverview"),
                                                       [] { return new HiddenOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("HideHideview"),
                                                       [] { return new HiddenHideViewController; });
    // The window controller receives a second factory for its content, so the view controller is
    // not created on this line either.
    SceneFactory::registerScene(
        QStringLiteral("proToolKitModel"), QStringLiteral("HideSetPasscodeWindowController"),
        [] { return new HideSetPasscodeWindowController([] { return new HideSetPasscodeViewController; }); });
}
