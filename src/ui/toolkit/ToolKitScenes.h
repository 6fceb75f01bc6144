#pragma once

class ViewController;

// Registers the toolkit scenes: the toolkit window of both toolkit
// storyboards ("proToolKitModel", "regularToolKitModel") and the main
// window's two toolkit page layouts, replacing the shell's stand-ins.
void registerToolKitScenes();

// The content of a toolkit window: root screen, top bar and the tab
// controller with every registered screen.
ViewController *makeToolKitWindowContent();
