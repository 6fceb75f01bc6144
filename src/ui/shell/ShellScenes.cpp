/*
 * Registers the shell's scenes and builds the main window's content. registerShellScenes() only
 * stores makers, so a feature can still replace a placeholder by registering the same names later.
 * makeMainWindowContent() is run when a main window needs its content and asks SceneFactory for
 * the pages by name, so it shows whatever is registered at that moment. The registrations must
 * therefore come first, as a page that is not registered stops the program.
 */
#include "ui/shell/ShellScenes.h"

#include "ui/kit/UIInfo.h"
#include "ui/shell/BottomCommontTabViewController.h"
#include "ui/shell/BottomTabViewController.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/TopMainViewController.h"

namespace {

const QString kMain = QStringLiteral("Main");

ViewController *page(const char *scene)
{
    return SceneFactory::instantiateViewController(kMain, QLatin1String(scene));
}

// Both variants are made at once, regular as item 0 and Pro as item 1.
// RootMainWindowController::observeValue() counts on Pro being child 1.
template <typename Tab>
ViewController *variantPage(const char *name, const char *regular, const char *pro)
{
    auto *tab = new Tab;
    tab->setObjectName(QLatin1String(name));
    tab->addTabViewItem(page(regular));
    tab->addTabViewItem(page(pro));
    return tab;
}

void registerPlaceholderWindow(const QString &storyboard, const QString &scene)
{
    // The names are captured by value because the makers run long after this function has
    // returned.
    SceneFactory::registerScene(storyboard, scene, [scene]() -> QObject * {
        return new WindowController(
            scene, [scene] { return new PlaceholderScreen(scene); }, QSize(760, 520));
    });
}

} // namespace

ViewController *makeMainWindowContent()
{
    return new RootMainViewController(
        [] { return new TopMainViewController; },
        [] {
            // The order sets the tab indices: status 0, clean 1, toolkit 2. observeValue() treats
            // index 0 as a plain page and the others as wrappers around two variants.
            auto *tabs = new BottomTabViewController;
            tabs->addTabViewItem(page(MainPageScene::status));
            tabs->addTabViewItem(variantPage<BottomCleanMainTabView>(
                "BottomCleanMainTabView", MainPageScene::regularClean, MainPageScene::proClean));
            tabs->addTabViewItem(variantPage<BottomToolKitTabView>(
                "BottomToolKitTabView", MainPageScene::regularToolKit, MainPageScene::proToolKit));
            return tabs;
        });
}

void registerShellScenes()
{
    // The main window is looked up inside the function, so the source can be set before one
    // exists; until then it answers nullopt.
    UIInfo::setAppearanceSource([]() -> std::optional<QString> {
        WindowController *main = RootMainWindowController::editionMainWindow();
        if (!main || !main->window())
            return std::nullopt;
        return RootMainWindowController::appearanceNameOf(main);
    });

    // Both kinds of main window share one content maker and differ only in class, and so in the
    // slot they fill. The pages are registered once, under "Main", because page() looks there in
    // every edition.
    SceneFactory::registerScene(kMain, QStringLiteral("RootMainWindowController"),
                                [] { return new RootMainWindowController(makeMainWindowContent); });
    // The partner editions' storyboards are named by their "Company" value.
    for (const QString &company : {QStringLiteral("kestrove"), QStringLiteral("ombrith")})
        SceneFactory::registerScene(company + kMain, QStringLiteral("RootMainWindowController"),
                                    [] { return new KestroveRootMainWindowController(makeMainWindowContent); });

    for (const char *scene : {MainPageScene::status, MainPageScene::regularClean, MainPageScene::proClean,
                              MainPageScene::regularToolKit, MainPageScene::proToolKit}) {
        const QString name = QLatin1String(scene);
        SceneFactory::registerScene(kMain, name, [name] { return new PlaceholderPage(name); });
    }

    for (const QString &storyboard : {QStringLiteral("proToolKitModel"), QStringLiteral("regularToolKitModel")})
        registerPlaceholderWindow(storyboard, QStringLiteral("ToolKitMainWindowController"));
    for (const QString &scene :
         {QStringLiteral("DecompressionWindowController"), QStringLiteral("CompressWindowContoller"),
          QStringLiteral("UninstallerWindowController")})
        registerPlaceholderWindow(QStringLiteral("proToolKitModel"), scene);

    SceneFactory::registerScene(kMain, QStringLiteral("DuplicateConfigureWindowController"), [] {
        const QString name = QStringLiteral("DuplicateConfigureWindowController");
        // The slot is a static member, so the pointer the controller keeps stays valid after this
        // maker returns. No title is passed, so windowDidLoad() sets none.
        return new SharedSettingsWindowController(name, &DuplicateConfigureWindowController::windowController,
                                                  [name] { return new PlaceholderScreen(name); });
    });
    SceneFactory::registerScene(kMain, QStringLiteral("SimilarConfigureWindowController"), [] {
        const QString name = QStringLiteral("SimilarConfigureWindowController");
        return new SharedSettingsWindowController(name, &SimilarConfigureWindowController::windowController,
                                                  [name] { return new PlaceholderScreen(name); });
    });

    // As a nib this has an empty storyboard name, so loadNib() finds it and a lookup under "Main"
    // does not.
    SceneFactory::registerNib(QStringLiteral("StatusViewController"),
                              [] { return new PlaceholderScreen(QStringLiteral("StatusViewController")); });
}
