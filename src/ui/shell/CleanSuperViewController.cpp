/*
 * Leaves a feature window for the main one, preferring the existing main window controller to a
 * new one from the scene.
 */
#include "ui/shell/CleanSuperViewController.h"

#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"

void CleanSuperViewController::backToMainWindow(WindowController *featureWindow)
{
    // A null window skips only the closing.
    if (featureWindow)
        featureWindow->close();
    if (WindowController *main = RootMainWindowController::rootMainWindowController()) {
        main->showWindow();
        return;
    }
    SceneFactory::instantiateWindowController(QStringLiteral("Main"), QStringLiteral("RootMainWindowController"))
        ->showWindow();
}
