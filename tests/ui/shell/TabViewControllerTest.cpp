/*
 * Drives the tab controller on its own, with pages that log their appearances in place of real
 * screens. The fixture shows page a while b stays hidden; a test then starts a transition and
 * checks visibility, position and the completion, either at once with zero durations or after
 * waiting with real ones. The last two tests cover pages that pick their layout from a version
 * when they are shown.
 */
#include "ShellTestEnvironment.h"

#include "support/TestSupport.h"
#include "ui/kit/AnimationSettings.h"
#include "ui/shell/BottomCommontTabViewController.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {
class TabsTest : public ::testing::Test
{
protected:
    // Two recording pages "a" and "b" in a shown tab controller.
    void showTwoPages()
    {
        tabs.resize(400, 300);
        a = new RecordingPage("a", &log);
        b = new RecordingPage("b", &log);
        tabs.addTabViewItem(a);
        tabs.addTabViewItem(b);
        tabs.show();
    }

    ShellEnvironment env;
    // Declared before the controller, so it is destroyed after it; the pages hold its address.
    QStringList log;
    TabViewController tabs;
    RecordingPage *a = nullptr;
    RecordingPage *b = nullptr;
};
} // namespace

TEST_F(TabsTest, ASlideEndsWithOnlyTheNewPageShownAndRunsItsCompletionOnce)
{
    showTwoPages();
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());

    int completions = 0;
    // The completion selects b. With zero durations it has already run when transition() returns,
    // so the count is checked without waiting.
    tabs.transition(a, b, TabViewController::Transition::SlideLeft, [&] {
        ++completions;
        tabs.setSelectedTabViewItemIndex(1);
    });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), tabs.rect());
    EXPECT_EQ(tabs.selectedTabViewItemIndex(), 1);
}

TEST_F(TabsTest, WithRealDurationsTheSlideAnimatesThenEnds)
{
    AnimationSettings::setZeroDurationsForTesting(false);
    showTwoPages();
    bool done = false;
    tabs.transition(a, b, TabViewController::Transition::SlideRight, [&] { done = true; });
    EXPECT_TRUE(tabs.isTransitioning());
    EXPECT_TRUE(b->isVisible());
    EXPECT_LT(b->x(), 0) << "sliding right, the new page enters from the left";
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }, std::chrono::seconds(5)));
    EXPECT_EQ(b->pos(), QPoint(0, 0));
    EXPECT_FALSE(a->isVisible());
}

TEST_F(TabsTest, AVariantPageShowsTheLayoutOfItsVersion)
{
    BottomCleanMainTabView page;
    page.addTabViewItem(new RecordingPage("regular", &log));
    page.addTabViewItem(new RecordingPage("pro", &log));
    page.version = "pro";
    page.show();
    EXPECT_EQ(page.currentIndex, 1);
    EXPECT_TRUE(page.childViewController(1)->isVisible());
    EXPECT_FALSE(page.childViewController(0)->isVisible());
    EXPECT_EQ(log, QStringList({"pro:appear"}));
}

using TabsDeathTest = TabsTest;

TEST_F(TabsDeathTest, ShowingAVariantPageWithoutItsVersionStopsTheProgram)
{
    // Showing the page exits the process, so it happens in a child process, whose error output
    // must match the object name set here.
    EXPECT_EXIT(
        {
            BottomToolKitTabView page;
            page.setObjectName("BottomToolKitTabView");
            page.addTabViewItem(new RecordingPage("regular", nullptr));
            page.show();
        },
        ::testing::ExitedWithCode(1), "BottomToolKitTabView");
}
