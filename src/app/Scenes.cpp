/*
 * Calls the scene registration of the shell and of each feature module in turn, so that one call
 * at startup makes their scenes known; main does this before it builds a window or the application
 * delegate.
 */
#include "app/Scenes.h"

#include "ui/clean/CleanScenes.h"
#include "ui/duplicates/DuplicateScenes.h"
#include "ui/junk/JunkScenes.h"
#include "ui/shell/ShellScenes.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/uninstaller/NotificationService.h"
#include "ui/largeold/LargeOldScenes.h"
#include "ui/similar/SimilarScenes.h"
#include "ui/privacy/PrivacyScenes.h"
#include "ui/maintenance/MaintenanceScenes.h"
#include "ui/status/StatusScenes.h"
#include "ui/hider/HiderScenes.h"
#include "ui/wifi/WifiScenes.h"
#include "ui/ntfs/NTFSScenes.h"
#include "ui/viewfiles/ViewFilesScenes.h"
#include "ui/filemanager/FileManagerScenes.h"
#include "ui/archive/ArchiveScenes.h"

void registerAllScenes()
{
    registerShellScenes();
    registerCleanScenes();
    registerJunkScenes();
    registerDuplicateScenes();
    registerToolKitScenes();
    registerUninstallerScenes();
    registerLargeOldScenes();
    registerSimilarScenes();
    registerPrivacyScenes();
    registerMaintenanceScenes();
    registerStatusScenes();
    registerHiderScenes();
    registerWifiScenes();
    registerNTFSScenes();
    registerViewFilesScenes();
    registerFileManagerScenes();
    registerArchiveScenes();
}
