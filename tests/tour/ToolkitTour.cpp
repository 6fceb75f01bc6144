/*
 * Registers scenes that open the toolkit window on a single tool, with no scan and no move to
 * another page. The module list is passed in, so the "WiFi" scene can take its tool from
 * regularRegistry() while "Hide" comes from Modules::modelInfo().
 */
#include "tour/ToolkitTour.h"

#include "core/Modules.h"
#include "ui/clean/CleanScenes.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitScenes.h"

namespace toolkittour {

namespace {

// The window as the toolkit page opens it for the tool `title` of `modules`.
void prepare(QObject *scene, const QList<ModuleInfoRef> &modules, const QString &title)
{
    // The tools are looked up in the third module, hence the size test before index 2 is used.
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    if (!window || modules.size() < 3)
        return;
    // When no title matches, the window is left as it was built.
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == title) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
}

} // namespace

void registerToolkitTourScenes()
{
    const QString storyboard = QStringLiteral("ToolkitScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideFromToolKitPage"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, Modules::modelInfo(), QStringLiteral("Hide")); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("RegularWiFiFromToolKitPage"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, regularRegistry(), QStringLiteral("WiFi")); });
}

} // namespace toolkittour
