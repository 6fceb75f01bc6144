/*
 * Checks the main window from creation through closing, reopening and appearance changes, for the
 * maker and partner editions. Tests that use open() see recording pages and compare the log; the
 * others instantiate a storyboard scene through SceneFactory and reach the views through the
 * static pointers of RootMainViewController. What a test sets before the window is built, such as
 * edition, registry, colour model or forced appearance, decides what the window starts from, so
 * that order matters.
 */
#include "MainWindowFixture.h"

#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/BottomTabViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"

using namespace shelltest;

namespace {
class MainWindowTest : public MainWindowFixture
{};
} // namespace

TEST_F(MainWindowTest, LoadingMakesTheSharedTranslucentTitledWindow)
{
    open(3);
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), controller);
    QMainWindow *window = controller->window();
    EXPECT_EQ(window->objectName(), "RootMainWindowController");
    // An opacity stored in eight bits cannot hold 0.988 exactly: 0.988 * 255 is 251.94, and both
    // 251/255 (0.9843) and 252/255 (0.9882) lie within the tolerance of 1/255.
    EXPECT_NEAR(window->windowOpacity(), 0.988, 1.0 / 255);
    EXPECT_EQ(window->windowTitle(), "Zentidy Pro") << "the edition's product name";
    ViewController *root = controller->contentViewController();
    EXPECT_EQ(root->childViewController(0), top);
    EXPECT_EQ(root->childViewController(1), tabs);
    EXPECT_EQ(window->property("titleVisibility").toString(), "hidden");
    EXPECT_TRUE(window->property("movableByWindowBackground").toBool());
    EXPECT_TRUE(window->property("titlebarAppearsTransparent").toBool());
    EXPECT_TRUE(window->property("styleMask").toInt() & RootMainViewController::kFullSizeContentView);
    EXPECT_DOUBLE_EQ(tabs->alphaValue(), 1.0);
}

TEST_F(MainWindowTest, ShowingAgainKeepsTheSameControllerAndTheChosenPage)
{
    open(3);
    // Finder 2 is the toolkit module of makeModules(3). It differs from the status page at 0, so a
    // reset of the selection on reopening would show.
    button(2)->click();
    settle();
    controller->close();
    // Closing only hides the window; the controller and its window are used again below.
    EXPECT_FALSE(controller->window()->isVisible());
    controller->showWindow();
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), controller);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(top->currentBtnFinder(), 2);
    EXPECT_NEAR(controller->window()->windowOpacity(), 0.988, 1.0 / 255);
}

TEST_F(MainWindowTest, LoadingKeepsAColourModelThatAgreesWithTheAppearance)
{
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    // Model and forced appearance both say light before the window loads, so loading has nothing
    // to correct.
    UIInfo::setColorModel("Light");
    open(3);
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    EXPECT_FALSE(top->hasDarkBackground());
    EXPECT_FALSE(log.contains("status:shadow")) << "no restyle when nothing changed";
}

// The desktop turned dark (its portal answered) after the colours were first
// chosen and before the main window listened: the window opens dark.
TEST_F(MainWindowTest, LoadingTakesAnAppearanceThatChangedBeforeItWasObserved)
{
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    // Setting the model after the appearance leaves the two in disagreement when open() runs; the
    // appearance has to win.
    UIInfo::setColorModel("Light");
    open(3);
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_TRUE(top->hasDarkBackground());
}

TEST_F(MainWindowTest, ForcedDarkAndLightRestyleTheTopBarAndTheStatusPage)
{
    open(3);
    // Drops what the pages logged while opening, so the comparison below covers the switch alone.
    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_TRUE(top->hasDarkBackground());
    // Comparing the whole list checks the order too, and it would fail on a "status:update" entry,
    // which the page would write because it responds to updateView by default.
    EXPECT_EQ(log, QStringList({"status:appear", "status:shadow"})) << "no updateView from the main window";

    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    EXPECT_FALSE(top->hasDarkBackground());
    EXPECT_EQ(log, QStringList({"status:appear", "status:shadow"}));
}

TEST_F(MainWindowTest, InAProEditionTheCleaningPagesProLayoutIsRestyled)
{
    open(3);
    // Finder 1 is the cleaning module, whose page holds both a regular and a pro layout. Only the
    // pro one may appear in the log below.
    button(1)->click();
    settle();
    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(log, QStringList({"page1-pro:appear", "page1-pro:shadow"}));
}

TEST_F(MainWindowTest, WithoutProInTheNameTheShownLayoutIsRestyled)
{
    // The edition has to be in place before open(). Together with the regular modules it makes
    // "page1-regular" the expected layout.
    env.bundle.setEdition("Zentidy", "moraxi");
    open(3, "regular");
    button(1)->click();
    settle();
    log.clear();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(log, QStringList({"page1-regular:appear", "page1-regular:shadow"}));
}

TEST_F(MainWindowTest, ThePartnerMainWindowTakesItsOwnSlot)
{
    env.bundle.setEdition("Sweepdale", "kestrove");
    Modules::setModelInfo(makeModules(3, "regular"));
    // The scene is built directly, without open(), so the fixture's own controller, top and tabs
    // stay null in this test.
    auto *partner = SceneFactory::instantiateWindowController("kestroveMain", "RootMainWindowController");
    partner->showWindow();
    EXPECT_EQ(KestroveRootMainWindowController::rootMainWindowController(), partner);
    // The partner class keeps its shared controller in a separate slot; filling that one must
    // leave this one empty.
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_NEAR(partner->window()->windowOpacity(), 0.988, 1.0 / 255);
    EXPECT_NE(partner->window()->windowTitle(), "Zentidy");
}

TEST_F(MainWindowTest, TheShippedSceneShowsTheRegistrysModulesOverThreePages)
{
    // No setModelInfo() call comes first: the modules are those the registry supplies by itself
    // after the environment's reset.
    auto *main = SceneFactory::instantiateWindowController("Main", "RootMainWindowController");
    main->showWindow();
    auto *shippedTop = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    ASSERT_NE(shippedTop, nullptr);
    EXPECT_EQ(shippedTop->btnArray().size(), 3);
    TabViewController *pages = RootMainViewController::bottomTabViewController;
    ASSERT_EQ(pages->tabCount(), 3);
    EXPECT_EQ(pages->childViewController(0)->objectName(), MainPageScene::status);
    // Inside a page, child 0 is the regular layout and child 1 the pro one; the next line looks at
    // child 0 of the toolkit page.
    EXPECT_EQ(pages->childViewController(1)->childViewController(1)->objectName(), MainPageScene::proClean);
    EXPECT_EQ(pages->childViewController(2)->childViewController(0)->objectName(), MainPageScene::regularToolKit);
    shippedTop->btnArray().value(1).button->click();
    settle();
    // A widget counts as visible only if its ancestors are too, so this proves both that the
    // cleaning tab was selected and that the pro layout was picked inside it.
    EXPECT_TRUE(pages->childViewController(1)->childViewController(1)->isVisible());
}

// The window manager draws the title: each edition's main window carries its
// own product name from the shipped edition settings.
class MainWindowTitle : public ::testing::TestWithParam<EditionCase>
{
protected:
    ShellEnvironment env;
};

TEST_P(MainWindowTitle, IsTheEditionsProductName)
{
    const EditionCase &c = GetParam();
    WindowController *main = showEditionMainWindow(env, c);
    // Stops here on null, as the next line dereferences the controller.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->window()->windowTitle(), QString::fromUtf8(c.productName));
}

// editionName supplies each test's suffix, for example "ZentidyPro". GoogleTest wants these
// suffixes unique and made of letters, digits and underscores, which limits the file names in
// kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, MainWindowTitle, ::testing::ValuesIn(kEditions), editionName);

// Every edition's main window opens in the desktop's scheme and follows its
// changes: the colour model and the top bar turn together.
class MainWindowScheme : public ::testing::TestWithParam<EditionCase>
{
protected:
    ShellEnvironment env;
};

TEST_P(MainWindowScheme, FollowsTheDesktopAtLaunchAndAfter)
{
    const EditionCase &c = GetParam();
    env.bundle.setEdition(c.fileName, c.company);
    Modules::setModelInfo(makeModules(3, "regular"));
    // The model starts out light and dark is forced before a window exists, so the checks marked
    // "at launch" cannot pass on the starting value of the model alone.
    UIInfo::setColorModel("Light");
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    WindowController *main = SceneFactory::instantiateWindowController(c.storyboard, "RootMainWindowController");
    ASSERT_NE(main, nullptr);
    main->showWindow();
    auto *top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(UIInfo::colorModel(), "Dark") << "at launch";
    EXPECT_TRUE(top->hasDarkBackground()) << "at launch";

    // No events are processed between a change and its checks, so model and top bar must both have
    // turned by the time setForcedName() returns.
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    EXPECT_FALSE(top->hasDarkBackground());
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_TRUE(top->hasDarkBackground());
}

INSTANTIATE_TEST_SUITE_P(Editions, MainWindowScheme, ::testing::ValuesIn(kEditions), editionName);
