/*
 * Registers the View Files page as "FileManagerWatchFile", with a factory that makes a new
 * controller on each call.
 */
#include "ui/viewfiles/ViewFilesScenes.h"

#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/viewfiles/FileManagerViewFileViewController.h"

void registerViewFilesScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("FileManagerWatchFile"),
                                                       [] { return new FileManagerViewFileViewController; });
}
