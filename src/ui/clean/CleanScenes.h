#pragma once

class ViewController;

// Registers the cleaning scenes: the feature window of both cleaning
// storyboards ("proCleanModel", "regularCleanModel"), its multi-category
// scan screen at tab 0, and the main window's two cleaning page layouts,
// replacing the shell's stand-ins.
void registerCleanScenes();

// The content of a feature window: root screen, top bar and the tab
// controller with every registered screen.
ViewController *makeFeatureWindowContent();
