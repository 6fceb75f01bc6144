#include "ui/ntfs/NTFSScenes.h"

#include "ui/ntfs/USBDetailViewController.h"
#include "ui/ntfs/USBOverViewViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerNTFSScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("NTFSOverview"),
                                                       [] { return new USBOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("NTFSDetail"),
                                                       [] { return new USBDetailViewController; });
}
