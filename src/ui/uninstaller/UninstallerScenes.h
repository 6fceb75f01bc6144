#pragma once

// Puts the uninstaller's scan page and result page at their tabs of the
// toolkit window.
void registerUninstallerScreens();
