/*
 * Registers the NTFS tool's screens and windows by name, each with a function that creates it, so
 * registering builds none of them. It has to run before any of these names is asked for.
 */
#include "ui/ntfs/NTFSScenes.h"

#include "ui/ntfs/USBDetailViewController.h"
#include "ui/ntfs/USBGuideViewController.h"
#include "ui/ntfs/USBOverViewViewController.h"
#include "ui/ntfs/USBViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerNTFSScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("NTFSOverview"),
                                                       [] { return new USBOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("NTFSDetail"),
                                                       [] { return new USBDetailViewController; });
    // Both storyboards get the same two windows under the same names. Each window controller
    // receives a second function that makes its content controller.
    for (const QString &storyboard : {QStringLiteral("proToolKitModel"), QStringLiteral("regularToolKitModel")}) {
        SceneFactory::registerScene(storyboard, QStringLiteral("USBGuideWindowController"), [] {
            return new USBGuideWindowController([] { return new USBGuideViewController; });
        });
        SceneFactory::registerScene(storyboard, QStringLiteral("USBWindowController"),
                                    [] { return new USBWindowController([] { return new USBViewController; }); });
    }
}
