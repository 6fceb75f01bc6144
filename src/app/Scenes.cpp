#include "app/Scenes.h"

#include "ui/clean/CleanScenes.h"
#include "ui/junk/JunkScenes.h"
#include "ui/shell/ShellScenes.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/uninstaller/NotificationService.h"

void registerAllScenes()
{
    registerShellScenes();
    registerCleanScenes();
    registerJunkScenes();
    registerToolKitScenes();
    registerUninstallerScenes();
}
