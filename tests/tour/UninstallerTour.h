#pragma once

// The uninstaller screens for the screenshot tour, on fixture records.
namespace uninstallertour {

void registerUninstallerTourScenes();

} // namespace uninstallertour
