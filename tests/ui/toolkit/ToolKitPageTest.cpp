/*
 * Drives the toolkit page from its buttons through to the tool windows they open, for both the
 * regular and the pro layout. A button carries a tag, the tag maps to a position in the module's
 * feature list, and the page keeps its opened windows under that tag. A first press adds a window,
 * and a later press shows the same one again with the screen it was left on. The dark strip at the
 * top is tested separately, by forcing the appearance and asking the page to update.
 */
#include "ToolKitTestEnvironment.h"

#include "engines/usage/TelvaneEvent.h"
#include "platform/Appearance.h"
#include "ui/clean/CleanScenes.h"
#include "ui/kit/MainBtnView.h"
#include "ui/kit/View.h"
#include "ui/shell/BottomCommontTabViewController.h"
#include "ui/shell/ShellScenes.h"
#include "ui/toolkit/BottomToolKitMainController.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

using namespace toolkittest;

namespace {

class ToolKitPage : public ::testing::Test
{
protected:
    // The toolkit page as the main window shows it: the tab controller
    // with both layouts, shown with the module's variant.
    BottomToolKitMainController *showPage(const QString &version)
    {
        return shelltest::showMainPage<BottomToolKitTabView, BottomToolKitMainController>(
            host, MainPageScene::regularToolKit, MainPageScene::proToolKit, version);
    }

    // Declared before the host so that it is destroyed after it: the host widget goes first, while
    // the environment still stands.
    ToolKitEnvironment env;
    QWidget host;
};

// One layout variant: the scene it loads, its number of buttons and the tag of its first button.
// Tags run on from there, so regular uses 4 to 10 and pro uses 8 to 15.
struct LayoutCase {
    const char *version;
    const char *scene;
    int buttons;
    int firstTag;
};

class Layouts : public ToolKitPage, public ::testing::WithParamInterface<LayoutCase>
{};

TEST_P(Layouts, EachVariantShowsItsToolsFromTheRegistry)
{
    const auto &c = GetParam();
    const QString version = QLatin1String(c.version);
    // The registry must be in place before the page is shown, because the page's buttons are
    // compared with its records below. Only the regular case swaps in another registry; pro sets
    // the current one again.
    Modules::setModelInfo(version == "pro" ? Modules::modelInfo() : regularRegistry());
    BottomToolKitMainController *page = showPage(version);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QLatin1String(c.scene));
    ASSERT_EQ(page->btnDict.size(), c.buttons);
    const ModuleInfoRef module = page->modelInfo().at(2);
    ASSERT_EQ(module->version, version);
    ASSERT_EQ(module->featureInfo.size(), c.buttons);
    for (int i = 0; i < c.buttons; ++i) {
        MainBtnView *b = page->btnDict[i];
        EXPECT_EQ(BottomToolKitMainController::tagOf(b), c.firstTag + i);
        // The way back from tag to list position: in the pro layout tag 11 gives 11 - 8 = 3.
        EXPECT_EQ(page->getFeatureTag(c.firstTag + i), i);
        EXPECT_EQ(b->imageName, module->featureInfo[i].image);
        EXPECT_EQ(b->attributedTitle().string, SwitchLanguageService::getLocalString(module->featureInfo[i].title));
        EXPECT_EQ(b->btnShadowView, page->btnBGShadowDict[i]);
        EXPECT_TRUE(b->isVisible());
    }

    // Every button opens the window of its own tool.
    for (int i = 0; i < c.buttons; ++i) {
        page->btnDict[i]->click();
        const int tag = c.firstTag + i;
        // Checked first because value() on an absent tag would give a null window, which the lines
        // below dereference.
        ASSERT_TRUE(page->toolKitInitWindow().contains(tag));
        ToolKitWindowProtocol *window = page->toolKitInitWindow().value(tag);
        EXPECT_EQ(window->featureInfo()->title, module->featureInfo[i].title);
        EXPECT_EQ(window->modelInfo(), module) << "the shared module record";
        auto *controller = qobject_cast<ToolKitMainWindowController *>(window->windowController());
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->window()->isVisible());
        // A new window opens on its tool's overview tab, whose index is looked up under the title
        // with "Overview" appended, for example "NTFSOverview".
        EXPECT_EQ(ToolKitEnvironment::tabsOf(controller)->selectedTabViewItemIndex(),
                  ToolKitSuperViewController::ViewDictionary().value(module->featureInfo[i].title + "Overview"));
        controller->close();
    }
    // The windows were closed in the loop yet still count: closing hides a window but leaves its
    // entry under the tag.
    EXPECT_EQ(page->toolKitInitWindow().size(), c.buttons);
}

INSTANTIATE_TEST_SUITE_P(Variants, Layouts,
                         ::testing::Values(LayoutCase{"regular", MainPageScene::regularToolKit, 7, 4},
                                           LayoutCase{"pro", MainPageScene::proToolKit, 8, 8}),
                         [](const auto &info) { return std::string(info.param.version); });

TEST_F(ToolKitPage, APressOpensTheWindowOnceKeepsItsScreenAndLogsEveryPress)
{
    BottomToolKitMainController *page = showPage("pro");
    MainBtnView *ntfs = page->btnDict[3];
    // Position 3 in the pro layout, so the tag is 8 + 3.
    ASSERT_EQ(BottomToolKitMainController::tagOf(ntfs), 11);
    ntfs->click();
    ASSERT_TRUE(page->toolKitInitWindow().contains(11));
    ToolKitWindowProtocol *window = page->toolKitInitWindow().value(11);
    EXPECT_EQ(window->featureInfo()->title, "NTFS");
    auto *controller = qobject_cast<ToolKitMainWindowController *>(window->windowController());
    ASSERT_NE(controller, nullptr);
    // The press is logged asynchronously as far as the test is concerned, so it waits for the
    // first event before reading position 0.
    ASSERT_TRUE(env.usage->waitFor(1));
    EXPECT_EQ(env.usage->events().at(0).name, TelvaneEvent::menuButton);
    EXPECT_EQ(env.usage->events().at(0).attributes.value("title").toString(), "NTFS") << "never translated";

    // Moved on to the tool's second screen, closed, pressed again.
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(controller);
    tabs->FileManagerTransition(tabs->selectedTabViewItemIndex(), 14, TabViewController::Transition::SlideLeft);
    controller->close();
    EXPECT_FALSE(controller->window()->isVisible());
    ntfs->click();
    EXPECT_EQ(page->toolKitInitWindow().value(11), window) << "the same window again";
    EXPECT_EQ(page->toolKitInitWindow().size(), 1);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 14) << "the screen it was left on";
    // The second press is logged as well, although it made no new window.
    ASSERT_TRUE(env.usage->waitFor(2));

    // Passes the page itself as the sender, which has no tool tag to open.
    page->handleEvent(page);
    EXPECT_EQ(page->toolKitInitWindow().size(), 1) << "a sender that is not a tool button does nothing";
}

TEST_F(ToolKitPage, TheDarkStripFollowsTheMainWindow)
{
    BottomToolKitMainController *page = showPage("pro");
    EXPECT_EQ(page->darkTopShadowView, nullptr) << "light: no strip is made";
    SceneFactory::instantiateWindowController("Main", "RootMainWindowController");
    Appearance::shared().setForcedName(Appearance::darkAqua);
    // Each forced appearance is followed by this call, which is the step that creates, shows or
    // hides the strip.
    page->setDrakTopShadowView();
    ASSERT_NE(page->darkTopShadowView, nullptr);
    QWidget *strip = page->darkTopShadowView;
    EXPECT_TRUE(strip->isVisible());
    Appearance::shared().setForcedName(Appearance::aqua);
    page->setDrakTopShadowView();
    EXPECT_FALSE(strip->isVisible());
    Appearance::shared().setForcedName(Appearance::darkAqua);
    page->setDrakTopShadowView();
    // Light only hides the strip, so going dark again must reuse the same widget and not stack a
    // second one on top.
    EXPECT_EQ(page->darkTopShadowView, strip) << "the same strip again";
}

} // namespace
