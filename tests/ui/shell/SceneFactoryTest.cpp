/*
 * Checks the registry that maps a storyboard and scene name to a function making the controller.
 * ShellEnvironment registers the shell's scenes before each test, so a test can look them up, add
 * its own or replace one, and the next test starts afresh. Requests that cannot be met end the
 * process, which is why they are checked in death tests.
 */
#include "ShellTestEnvironment.h"

#include "ui/shell/PlaceholderPage.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/WindowController.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

class SceneFactoryTest : public ::testing::Test
{
protected:
    ShellEnvironment env;
};

// Counts its windowDidLoad() calls, so that a second load of the same window shows up.
class CountingWindow : public WindowController
{
public:
    CountingWindow() : WindowController("Counting") {}
    int loads = 0;

protected:
    void windowDidLoad() override { ++loads; }
};

} // namespace

TEST_F(SceneFactoryTest, EveryNamedSceneOfTheShellIsRegistered)
{
    // The scene name alone is not a key: "RootMainWindowController" occurs under three
    // storyboards. An empty storyboard name is a key as well.
    const std::pair<const char *, const char *> scenes[] = {
        {"Main", "RootMainWindowController"},
        {"kestroveMain", "RootMainWindowController"},
        {"ombrithMain", "RootMainWindowController"},
        {"Main", MainPageScene::status},
        {"Main", MainPageScene::regularClean},
        {"Main", MainPageScene::proClean},
        {"Main", MainPageScene::regularToolKit},
        {"Main", MainPageScene::proToolKit},
        {"Main", "DuplicateConfigureWindowController"},
        {"Main", "SimilarConfigureWindowController"},
        {"proToolKitModel", "ToolKitMainWindowController"},
        {"regularToolKitModel", "ToolKitMainWindowController"},
        {"proToolKitModel", "DecompressionWindowController"},
        {"proToolKitModel", "CompressWindowContoller"},
        {"proToolKitModel", "UninstallerWindowController"},
        {"", "StatusViewController"},
    };
    for (const auto &[storyboard, scene] : scenes)
        EXPECT_TRUE(SceneFactory::contains(storyboard, scene)) << storyboard << "/" << scene;
}

TEST_F(SceneFactoryTest, AWindowSceneComesWithItsWindowLoadedOnce)
{
    SceneFactory::registerScene("Test", "Counting", [] { return new CountingWindow; });
    // The test owns what the factory hands out and deletes it through the base class.
    std::unique_ptr<WindowController> made(SceneFactory::instantiateWindowController("Test", "Counting"));
    auto *counting = static_cast<CountingWindow *>(made.get());
    // Loading is done before the factory returns, without any showWindow().
    EXPECT_EQ(counting->loads, 1);
    EXPECT_NE(counting->window(), nullptr);
    counting->showWindow();
    counting->showWindow();
    EXPECT_EQ(counting->loads, 1);
}

TEST_F(SceneFactoryTest, ALaterRegistrationReplacesTheStandIn)
{
    SceneFactory::registerScene("Main", MainPageScene::status, [] { return new PlaceholderPage("Replaced"); });
    std::unique_ptr<ViewController> page(SceneFactory::instantiateViewController("Main", MainPageScene::status));
    EXPECT_EQ(page->objectName(), "Replaced");
    int count = 0;
    // Each match adds 1, so a registration appended beside the old one would give 2.
    for (const auto &s : SceneFactory::scenes())
        count += s.storyboard == "Main" && s.scene == MainPageScene::status;
    EXPECT_EQ(count, 1);
}

using SceneFactoryDeathTest = SceneFactoryTest;

// EXPECT_EXIT runs the statement in a child process and matches the pattern against its stderr.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(SceneFactoryDeathTest, AMissingSceneStopsTheProgram)
{
    EXPECT_EXIT(SceneFactory::instantiate("Main", "NoSuchScene"), ::testing::ExitedWithCode(1), "NoSuchScene.*Main");
}

TEST_F(SceneFactoryDeathTest, ASceneOfTheWrongKindStopsTheProgram)
{
    // This scene is registered, but as a page, so the lookup succeeds and the check of its kind is
    // what ends the process.
    EXPECT_EXIT(SceneFactory::instantiateWindowController("Main", MainPageScene::status), ::testing::ExitedWithCode(1),
                "not a window controller");
}
