#include "app/Scenes.h"

#include "ui/shell/ShellScenes.h"

void registerAllScenes()
{
    registerShellScenes();
}
