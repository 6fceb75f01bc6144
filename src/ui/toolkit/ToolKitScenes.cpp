/*
 * Registers the makers for the toolkit's pages and windows with SceneFactory and puts a window's
 * content together. Nothing is built during registration; the factory holds functions to be called
 * when a scene is wanted. Some scenes also get a second function that fills the new object with
 * data.
 */
#include "ui/toolkit/ToolKitScenes.h"

#include "core/Modules.h"
#include "ui/clean/CleanScenes.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"
#include "ui/toolkit/BottomToolKitMainController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitTopViewController.h"

ViewController *makeToolKitWindowContent()
{
    // The tabs are made from the screens registered by now, so the tools must register theirs
    // before a window is opened. The top bar goes in as the first argument.
    return new ToolKitRootViewController(new ToolKitTopViewController,
                                         ToolKitBottomViewTabViewController::makeWithRegisteredScreens());
}

void registerToolKitScenes()
{
    SceneFactory::registerScene(
        QStringLiteral("Main"), QLatin1String(MainPageScene::regularToolKit),
        [] { return new BottomRegularToolKitMainController; },
        [](QObject *scene) {
            if (auto *page = qobject_cast<BottomRegularToolKitMainController *>(scene))
                page->setModelInfo(regularRegistry());
        });
    SceneFactory::registerScene(QStringLiteral("Main"), QLatin1String(MainPageScene::proToolKit),
                                [] { return new BottomProToolKitMainController; });
    for (const QString &storyboard : {QStringLiteral("proToolKitModel"), QStringLiteral("regularToolKitModel")})
        SceneFactory::registerScene(
            storyboard, QStringLiteral("ToolKitMainWindowController"),
            [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
            // The tour opens the window as the toolkit page would: with the
            // registry's first tool and its module.
            [](QObject *scene) {
                auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
                const auto modules = Modules::modelInfo();
                // Stops before an index past the end or first() on an empty list. If the index
                // were 3, at least four modules would be needed.
                if (!window || modules.size() <= BottomToolKitMainController::kToolKitIndex
                    || modules[BottomToolKitMainController::kToolKitIndex]->featureInfo.isEmpty())
                    return;
                const ModuleInfoRef toolkit = modules[BottomToolKitMainController::kToolKitIndex];
                window->setFeatureInfo(toolkit->featureInfo.first());
                window->setModelInfo(toolkit);
            });
}
