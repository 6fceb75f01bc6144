#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "ui/shell/TabViewController.h"
#include "ui/shell/ViewController.h"

class WindowController;

// The base of every screen of a cleaning feature window and of the window's
// root screen, which holds the window's top bar (child 0) and its screens'
// tab controller (child 1). The screens reach their window's feature,
// module and controller only through `windowDelegate`.
class CleanSuperViewController : public ViewController
{
    Q_OBJECT
public:
    using ViewController::ViewController;

    CleanWindowControllerProtocol *windowDelegate = nullptr;

    // Closes the feature window and shows the main window again (making it
    // from its scene when there is none yet).
    static void backToMainWindow(WindowController *featureWindow);
};

// The feature window's tab controller of scan and result screens.
class CleanBottomTabViewController : public TabViewController
{
    Q_OBJECT
public:
    using TabViewController::TabViewController;
};
