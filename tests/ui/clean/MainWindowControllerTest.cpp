/*
 * Checks how a feature window loads its root screen, restyles on an appearance change, keeps its
 * own feature data and gives way to the main window. All tests but the shipped-scene one build
 * their window with makeWindow(), whose pages write their calls into one log, so order is compared
 * as well as content. The last suite repeats the way back for the main window of each edition.
 */
#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

using namespace shelltest;

namespace {

class FeatureWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { registerCleanScenes(); }

    // A feature window whose screens write down what they are asked.
    MainWindowController *makeWindow(bool resultHasUpdateView = true)
    {
        // The top bar must be added before the tab controller: screensOf() reads the tabs as child
        // 1. Within the tabs, index 0 is the "scan" page and index 1 the "result" page.
        auto *controller = new MainWindowController([this, resultHasUpdateView] {
            auto *root = new CleanSuperViewController;
            auto *layout = new QVBoxLayout(root);
            auto *topBar = new RecordingPage("top", &log);
            auto *screens = new CleanBottomTabViewController;
            screens->addTabViewItem(new RecordingPage("scan", &log));
            screens->addTabViewItem(new RecordingPage("result", &log, resultHasUpdateView));
            root->addChildViewController(topBar);
            root->addChildViewController(screens);
            layout->addWidget(topBar);
            layout->addWidget(screens);
            return root;
        });
        controller->loadWindowIfNeeded();
        owned.emplace_back(controller);
        return controller;
    }

    // Gives null when child 1 is of another type, which the shipped-scene test uses as its check
    // that those scenes keep the same child order.
    static CleanBottomTabViewController *screensOf(MainWindowController *c)
    {
        return qobject_cast<CleanBottomTabViewController *>(c->contentViewController()->childViewController(1));
    }

    // Members are destroyed in reverse order, so the windows go first, then the log their pages
    // were given a pointer to, and the environment last. Keep owned below the other two.
    ShellEnvironment env;
    QStringList log;
    std::vector<std::unique_ptr<MainWindowController>> owned;
};

} // namespace

TEST_F(FeatureWindowTest, LoadingHandsTheWindowToItsRootScreen)
{
    MainWindowController *c = makeWindow();
    EXPECT_EQ(c->windowController(), c);
    // 0.98 * 255 is 249.9, so the stored opacity can come back as 249/255 or 250/255. Both lie
    // within one step of 1/255.
    EXPECT_NEAR(c->window()->windowOpacity(), 0.98, 1.0 / 255) << "the window system keeps 8 bits";
    auto *root = qobject_cast<CleanSuperViewController *>(c->contentViewController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->windowDelegate, c);
    EXPECT_FALSE(c->featureInfo().has_value());
    EXPECT_EQ(c->modelInfo(), nullptr);
}

TEST_F(FeatureWindowTest, TheShippedSceneComesLoadedWithItsDelegateSet)
{
    for (const char *storyboard : {"proCleanModel", "regularCleanModel"}) {
        auto *c = qobject_cast<MainWindowController *>(
            SceneFactory::instantiateWindowController(storyboard, "MainWindowController"));
        ASSERT_NE(c, nullptr) << storyboard;
        owned.emplace_back(c);
        EXPECT_EQ(c->windowController(), c);
        EXPECT_EQ(qobject_cast<CleanSuperViewController *>(c->contentViewController())->windowDelegate, c);
        EXPECT_NE(screensOf(c), nullptr);
    }
}

TEST_F(FeatureWindowTest, AnAppearanceChangeRestylesTheTopBarAndTheShownScreenInOrder)
{
    MainWindowController *c = makeWindow();
    c->showWindow();
    screensOf(c)->setSelectedTabViewItemIndex(1);
    // Showing the window and choosing a tab may log calls too; cleared here, the log holds what
    // the appearance change causes.
    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_EQ(log, QStringList({"top:appear", "result:appear", "result:shadow", "result:update"}));

    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameVibrantDark"));
    EXPECT_EQ(UIInfo::colorModel(), "Light") << "a name without the dark-aqua text is light";
}

TEST_F(FeatureWindowTest, AScreenWithoutUpdateViewGetsOnlyTheShadowCall)
{
    MainWindowController *c = makeWindow(false);
    c->showWindow();
    screensOf(c)->setSelectedTabViewItemIndex(1);
    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(log, QStringList({"top:appear", "result:appear", "result:shadow"}));
}

TEST_F(FeatureWindowTest, EachWindowKeepsItsOwnFeatureCopy)
{
    const auto modules = Modules::modelInfo();
    // modules[1] and its first two features are indexed below, so a shorter list has to stop the
    // test here.
    ASSERT_GE(modules.size(), 2);
    const ModuleInfoRef cleaning = modules[1];
    ASSERT_GE(cleaning->featureInfo.size(), 2);
    MainWindowController *a = makeWindow();
    MainWindowController *b = makeWindow();
    a->setFeatureInfo(cleaning->featureInfo[0]);
    a->setModelInfo(cleaning);
    b->setFeatureInfo(cleaning->featureInfo[1]);
    b->setModelInfo(cleaning);

    // The copy is edited apart from the window, which changes when setFeatureInfo() puts the copy
    // back. Neither the other window nor the module's own list may see the new title.
    auto scanned = a->featureInfo();
    scanned->title = "scanned";
    a->setFeatureInfo(scanned);
    EXPECT_EQ(a->featureInfo()->title, "scanned");
    EXPECT_NE(b->featureInfo()->title, "scanned");
    EXPECT_NE(cleaning->featureInfo[0].title, "scanned");
    EXPECT_EQ(a->modelInfo(), b->modelInfo()) << "the module is shared";
}

TEST_F(FeatureWindowTest, BackToTheMainWindowClosesTheFeatureWindow)
{
    MainWindowController *c = makeWindow();
    c->showWindow();
    CleanSuperViewController::backToMainWindow(c);
    EXPECT_FALSE(c->window()->isVisible());
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    WindowController *main = RootMainWindowController::rootMainWindowController();
    EXPECT_TRUE(main->window()->isVisible());
    // A second round trip: comparing the pointer shows that the main window is reused instead of
    // being built again.
    c->showWindow();
    CleanSuperViewController::backToMainWindow(c);
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), main) << "the same main window again";
}

namespace {

class HouseButton : public FeatureWindowTest, public ::testing::WithParamInterface<EditionCase>
{
protected:
    // Counts visible top-level widgets by object name, so a closed main window adds nothing and a
    // second open one raises the result to 2.
    static int shownMainWindows()
    {
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("RootMainWindowController") && w->isVisible())
                ++shown;
        return shown;
    }
};

} // namespace

// The scan screens' house button brings back the one main window the
// edition launched with, never a second one.
TEST_P(HouseButton, ReturnsToTheEditionsOneMainWindow)
{
    const EditionCase &c = GetParam();
    WindowController *main = showEditionMainWindow(env, c);
    ASSERT_NE(main, nullptr);
    MainWindowController *feature = makeWindow();
    feature->showWindow();
    // Closed first, so that its being visible afterwards can be credited to the call below and not
    // to the launch.
    main->close();
    CleanSuperViewController::backToMainWindow(feature);
    EXPECT_FALSE(feature->window()->isVisible());
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_EQ(shownMainWindows(), 1);
    // Pressed again with the main window in view: still the one.
    feature->showWindow();
    CleanSuperViewController::backToMainWindow(feature);
    EXPECT_EQ(shownMainWindows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Editions, HouseButton, ::testing::ValuesIn(kEditions), editionName);
