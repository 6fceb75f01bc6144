#pragma once

#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "platform/FullDiskAccess.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/shell/SceneFactory.h"

#include <memory>
#include <vector>

namespace cleantest {

// The shell's test environment with the cleaning scenes registered, an
// empty scan-state table and the real folder probe; undone after.
class CleanEnvironment : public shelltest::ShellEnvironment
{
public:
    CleanEnvironment()
    {
        registerCleanScenes();
        Service::ScanStatus::resetForTesting();
    }
    ~CleanEnvironment()
    {
        windows.clear();
        FullDiskAccess::setProbeForTesting({});
        Service::ScanStatus::resetForTesting();
    }

    // The registry's cleaning module.
    static ModuleInfoRef cleaning() { return Modules::modelInfo().at(1); }

    // A feature window opened as the cleaning page opens it, shown.
    MainWindowController *openWindow(const FeatureInfo &feature, ModuleInfoRef module = cleaning(),
                                     const QString &storyboard = QStringLiteral("proCleanModel"))
    {
        auto *window = qobject_cast<MainWindowController *>(
            SceneFactory::instantiateWindowController(storyboard, QStringLiteral("MainWindowController")));
        window->setFeatureInfo(feature);
        window->setModelInfo(std::move(module));
        window->showWindow();
        windows.emplace_back(window);
        return window;
    }

    std::vector<std::unique_ptr<MainWindowController>> windows;
};

} // namespace cleantest
