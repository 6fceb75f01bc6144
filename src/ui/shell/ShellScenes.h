#pragma once

class ViewController;

// Registers the shell's scenes: the main windows of both edition groups
// with their top bar and page area, the cleaning feature windows, and empty
// stand-ins for every scene a later part of the application supplies (each
// part registers its own scene under the same names, which replaces the
// stand-in). Also points the theme at the main window's appearance.
void registerShellScenes();

// The main window's content: top bar and the three pages, the pages made
// from their scenes of the storyboard "Main".
ViewController *makeMainWindowContent();

// The names of the main window's page scenes in the storyboard "Main".
namespace MainPageScene {
inline constexpr const char *status = "BottomStatusMainViewController";
inline constexpr const char *regularClean = "BottomRegularCleanMainViewContoller";
inline constexpr const char *proClean = "BottomProCleanMainViewController";
inline constexpr const char *regularToolKit = "BottomRegularToolKitMainController";
inline constexpr const char *proToolKit = "BottomProToolKitMainController";
} // namespace MainPageScene
