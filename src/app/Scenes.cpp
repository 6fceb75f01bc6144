#include "app/Scenes.h"

#include "ui/clean/CleanScenes.h"
#include "ui/duplicates/DuplicateScenes.h"
#include "ui/junk/JunkScenes.h"
#include "ui/shell/ShellScenes.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/uninstaller/NotificationService.h"

void registerAllScenes()
{
    registerShellScenes();
    registerCleanScenes();
    registerJunkScenes();
    // Over the junk part's stand-in for tab 5.
    registerDuplicateScenes();
    registerToolKitScenes();
    registerUninstallerScenes();
}
