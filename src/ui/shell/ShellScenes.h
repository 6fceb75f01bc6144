#pragma once

class ViewController;

// Registers the shell's scenes: the main windows of both edition groups
// with their top bar and page area, the cleaning feature windows, and empty
// stand-ins for the scenes the feature libraries register under the same
// names (registered later, theirs replace the stand-ins), so the shell runs
// and is tested without them. Also points the theme at the main window's
// appearance.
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
