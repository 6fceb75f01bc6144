/*
 * Connects the cleaning pages and feature windows to the scene factory. registerCleanScenes stores
 * functions that make a scene and, for some, one that prepares it with registry data. A feature
 * window's content is put together by makeFeatureWindowContent, which reads the registered tab
 * screens when it is called.
 */
#include "ui/clean/CleanScenes.h"

#include "core/Bundle.h"
#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "core/PropertyList.h"
#include "ui/clean/BottomCleanMainViewController.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/clean/ScanViewController.h"
#include "ui/clean/TopViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"

// Reads the bundled feature list. An unreadable file is parsed as an empty QVariant, and when
// parsing gives no modules the running registry is returned instead.
QList<ModuleInfoRef> regularRegistry()
{
    const QString path = Bundle::main().pathForResource(QStringLiteral("ZentidyFeature"), QStringLiteral("plist"));
    QString error;
    const auto modules =
        Modules::parse(PropertyList::readFile(path).value_or(QVariant()), FolderInfo::getUserHomeDirectory(), &error);
    return modules.value_or(Modules::modelInfo());
}

ViewController *makeFeatureWindowContent()
{
    return new CleanRootViewController(new TopViewController,
                                       CleanBottomTabViewController::makeWithRegisteredScreens());
}

void registerCleanScenes()
{
    // The maker runs once for each tab controller built, so every window gets its own scan screen.
    CleanBottomTabViewController::registerScreen(0, [] { return new ScanViewController; });
    SceneFactory::registerScene(
        QStringLiteral("Main"), QLatin1String(MainPageScene::regularClean),
        [] { return new BottomRegularCleanMainViewContoller; },
        [](QObject *scene) {
            // Gives this layout its own registry rather than the running one, whose modules may be
            // those of another layout.
            if (auto *page = qobject_cast<BottomRegularCleanMainViewContoller *>(scene))
                page->setModelInfo(regularRegistry());
        });
    SceneFactory::registerScene(QStringLiteral("Main"), QLatin1String(MainPageScene::proClean),
                                [] { return new BottomProCleanMainViewController; });
    // Both storyboards use the same scene name and the same window class, so they differ only in
    // the key they are found under.
    for (const QString &storyboard : {QStringLiteral("proCleanModel"), QStringLiteral("regularCleanModel")})
        SceneFactory::registerScene(
            storyboard, QStringLiteral("MainWindowController"),
            [] { return new MainWindowController(makeFeatureWindowContent); },
            // The tour opens the window as the cleaning page would: with the
            // registry's first cleaning feature and its module.
            [](QObject *scene) {
                auto *window = qobject_cast<MainWindowController *>(scene);
                const auto modules = Modules::modelInfo();
                // Index 1 is the cleaning module, so two modules are needed, and `first()` needs a
                // feature; otherwise the window stays without either.
                if (!window || modules.size() < 2 || modules[1]->featureInfo.isEmpty())
                    return;
                // Feature first, then module, the same order in which the cleaning page prepares a
                // window.
                window->setFeatureInfo(modules[1]->featureInfo.first());
                window->setModelInfo(modules[1]);
            });
}
