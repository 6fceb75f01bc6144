/*
 * Ties the Wi-Fi screens and windows to the string names they are requested by. Each entry is a
 * lambda that makes a new object on every call, so registering builds no widget.
 */
#include "ui/wifi/WifiScenes.h"

#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/wifi/WIFIDetailViewController.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WIFIOverViewViewController.h"
#include "ui/wifi/WIFIWindowEjectViewController.h"

void registerWifiScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("WiFiOverview"),
                                                       [] { return new WIFIOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("WiFiRootview"),
                                                       [] { return new WIFIDetailViewController; });
    // The info window is registered under both storyboard names, while the password prompt below
    // goes under proToolKitModel alone.
    for (const QString &storyboard : {QStringLiteral("proToolKitModel"), QStringLiteral("regularToolKitModel")})
        SceneFactory::registerScene(storyboard, QStringLiteral("WIFIInfoWindowController"),
                                    [] { return new WIFIInfoWindowController; });
    SceneFactory::registerScene(QStringLiteral("proToolKitModel"), QStringLiteral("WIFIWindowController"),
                                [] { return new WIFIWindowController; });
}
