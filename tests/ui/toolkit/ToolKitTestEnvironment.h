/*
 * Opens toolkit windows for tests inside a shell environment that has the toolkit scenes
 * registered. openWindow has SceneFactory build the window, gives it a feature and a module and
 * shows it; rootOf, tabsOf and topOf then walk down from it. The screen registry is reached
 * through static calls and outlives a test, so it is cleared at both ends. A test registers its
 * own screens after constructing this and before openWindow.
 */
#pragma once

#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/toolkit/ToolKitTopViewController.h"

#include <memory>
#include <vector>

namespace toolkittest {

// The shell's test environment with the toolkit scenes registered and no
// tool screen registered; undone after.
class ToolKitEnvironment : public shelltest::ShellEnvironment
{
public:
    ToolKitEnvironment()
    {
        ToolKitBottomViewTabViewController::clearScreensForTesting();
        registerToolKitScenes();
    }
    ~ToolKitEnvironment()
    {
        // The windows go while the scenes, the registry and the base environment still stand.
        windows.clear();
        ToolKitBottomViewTabViewController::clearScreensForTesting();
    }

    // The registry's toolkit module.
    static ModuleInfoRef toolkit() { return Modules::modelInfo().at(2); }
    static FeatureInfo tool(const QString &title)
    {
        for (const FeatureInfo &f : toolkit()->featureInfo)
            if (f.title == title)
                return f;
        // An unknown title gives a default FeatureInfo, not a failure.
        return {};
    }

    // A toolkit window opened as the toolkit page opens it, shown.
    ToolKitMainWindowController *openWindow(std::optional<FeatureInfo> feature, ModuleInfoRef module = toolkit())
    {
        auto *window = qobject_cast<ToolKitMainWindowController *>(SceneFactory::instantiateWindowController(
            QStringLiteral("proToolKitModel"), QStringLiteral("ToolKitMainWindowController")));
        // Set before showWindow, so the window comes up on the feature's own tab.
        window->setFeatureInfo(std::move(feature));
        window->setModelInfo(std::move(module));
        window->showWindow();
        windows.emplace_back(window);
        return window;
    }

    static ToolKitRootViewController *rootOf(ToolKitMainWindowController *w)
    {
        return qobject_cast<ToolKitRootViewController *>(w->contentViewController());
    }
    static ToolKitBottomViewTabViewController *tabsOf(ToolKitMainWindowController *w)
    {
        // The root holds the top bar as child 0 and the tab controller as child 1.
        return qobject_cast<ToolKitBottomViewTabViewController *>(rootOf(w)->childViewController(1));
    }
    static ToolKitTopViewController *topOf(ToolKitMainWindowController *w)
    {
        return qobject_cast<ToolKitTopViewController *>(rootOf(w)->childViewController(0));
    }

    // Owns the windows; a test that builds one without openWindow adds it here.
    std::vector<std::unique_ptr<ToolKitMainWindowController>> windows;
};

} // namespace toolkittest
