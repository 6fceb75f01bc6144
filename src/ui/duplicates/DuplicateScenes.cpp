/*
 * Registers builders for the duplicate result screen and its settings window, under the tab number
 * and the names by which they are requested. The window entry replaces one of the same name, so
 * this has to run after the shell has registered its own.
 */
#include "ui/duplicates/DuplicateScenes.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/duplicates/DuplicateConfigureViewController.h"
#include "ui/duplicates/DuplicateDetailViewController.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/SceneFactory.h"

void registerDuplicateScenes()
{
    CleanBottomTabViewController::registerScreen(5, [] { return new DuplicateDetailViewController; });
    // Over the shell's empty stand-in of the same name.
    SceneFactory::registerScene(QStringLiteral("Main"), QStringLiteral("DuplicateConfigureWindowController"), [] {
        auto *controller = new SharedSettingsWindowController(
            QStringLiteral("DuplicateConfigureWindowController"), &DuplicateConfigureWindowController::windowController,
            [] { return new DuplicateConfigureViewController; }, QStringLiteral("Duplicate Configure"));
        return controller;
    });
}
