#pragma once

#include "core/FeatureInfo.h"

#include <QList>

class ViewController;

// Registers the cleaning scenes: the feature window of both cleaning
// storyboards ("proCleanModel", "regularCleanModel"), its multi-category
// scan screen at tab 0, and the main window's two cleaning page layouts,
// replacing the shell's stand-ins.
void registerCleanScenes();

// The content of a feature window: root screen, top bar and the tab
// controller with every registered screen.
ViewController *makeFeatureWindowContent();

// The registry of the editions whose modules are "regular", for the tour's
// pictures of those layouts.
QList<ModuleInfoRef> regularRegistry();
