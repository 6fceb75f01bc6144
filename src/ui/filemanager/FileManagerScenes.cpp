/*
 * Registers builders for the file manager's first page and the shredder window. The window's two
 * names must match those that FileManagerOverViewViewController::watchShredView passes to the
 * factory, or its button opens nothing.
 */
#include "ui/filemanager/FileManagerScenes.h"

#include "ui/filemanager/FileManagerOverViewViewController.h"
#include "ui/filemanager/FileManagerShredViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerFileManagerScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("FileManagerOverview"),
                                                       [] { return new FileManagerOverViewViewController; });
    SceneFactory::registerScene(
        QStringLiteral("proToolKitModel"), QStringLiteral("FileManagerShredWindowController"),
        [] { return new FileManagerShredWindowController([] { return new FileManagerShredViewController; }); });
}
