/*
 * Registers a factory for each of the uninstaller's two pages under its screen name; each call of
 * a factory makes a fresh page, with no parent given to it here.
 */
#include "ui/uninstaller/UninstallerScenes.h"

#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/uninstaller/UninstallerDetailViewController.h"
#include "ui/uninstaller/UninstallerScanOverViewController.h"

void registerUninstallerScreens()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("UninstallerOverview"),
                                                       [] { return new UninstallerScanOverViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("UninstallerDetail"),
                                                       [] { return new UninstallerDetailViewController; });
}
