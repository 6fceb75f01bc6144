/*
 * Hands the shell lambdas that build the similar-picture result screen and its settings window.
 * Both controllers are created inside those lambdas and not during registration, so nothing is
 * constructed here.
 */
#include "ui/similar/SimilarScenes.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/SceneFactory.h"
#include "ui/similar/SimilarConfigureViewController.h"
#include "ui/similar/SimilarDetailViewController.h"

void registerSimilarScenes()
{
    // The lambda gives the new controller no parent, so ownership is settled by whoever calls it.
    CleanBottomTabViewController::registerScreen(7, [] { return new SimilarDetailViewController; });
    // Over the shell's empty stand-in of the same name.
    SceneFactory::registerScene(QStringLiteral("Main"), QStringLiteral("SimilarConfigureWindowController"), [] {
        return new SharedSettingsWindowController(
            QStringLiteral("SimilarConfigureWindowController"), &SimilarConfigureWindowController::windowController,
            [] { return new SimilarConfigureViewController; }, QStringLiteral("Similar Configure"));
    });
}
