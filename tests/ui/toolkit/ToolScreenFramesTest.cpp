/*
 * Tests the frames that tool screens are built on. RelayoutOnResize builds its views once and lays
 * them out for no less than its smallest size; ToolWindow keeps the latest window of each kind and
 * passes appearance changes to its content; showScreenIfAny moves between a tool's screens and
 * refuses those it lacks. Small recording classes count the calls, and tables of cases supply the
 * inputs. The environment comes first in each test, before a screen, a window or a factory is
 * made.
 */
#include "ToolKitTestEnvironment.h"

#include "platform/Appearance.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/ViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QMainWindow>

#include <gtest/gtest.h>

using toolkittest::ToolKitEnvironment;

namespace toolscreenframes {

// Records what the frame asks of it.
class SizedScreen : public RelayoutOnResize<ViewController, 300, 200>
{
public:
    int builds = 0;
    // The sizes in order of arrival, so a test sees both how often and how large.
    QList<QSize> layouts;

protected:
    void buildViews() override { ++builds; }
    void layoutViews(int w, int h) override { layouts << QSize(w, h); }
};

struct LayoutCase {
    const char *name;
    QSize resized;
    // Each side on its own is the larger of the resized one and the smallest, 300 by 200.
    QSize laidOut;
};

class RelayoutFrame : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(RelayoutFrame, LaysOutOnceBuiltForAtLeastItsSmallestSize)
{
    ToolKitEnvironment env;
    SizedScreen screen;
    screen.resize(50, 50);
    screen.show(); // the resize before the first showing reaches no view
    ASSERT_EQ(screen.builds, 1);
    ASSERT_EQ(screen.layouts, QList<QSize>{QSize(300, 200)}) << "laid out right after the build";

    screen.resize(GetParam().resized);
    // One resize adds exactly one layout to the one made at the build.
    ASSERT_EQ(screen.layouts.size(), 2);
    EXPECT_EQ(screen.layouts.last(), GetParam().laidOut);
}

// For "narrower", 120 is raised to 300 while 480 stays; for "lower", 640 stays while 90 is raised
// to 200.
INSTANTIATE_TEST_SUITE_P(Table, RelayoutFrame,
                         ::testing::Values(LayoutCase{"larger", QSize(640, 480), QSize(640, 480)},
                                           LayoutCase{"narrower", QSize(120, 480), QSize(300, 480)},
                                           LayoutCase{"lower", QSize(640, 90), QSize(640, 200)},
                                           LayoutCase{"smaller", QSize(10, 10), QSize(300, 200)}),
                         [](const auto &info) { return std::string(info.param.name); });

// Content that counts how it is restyled. respondsToUpdateView stands for an optional method:
// updateView is to be called only where it answers true, while the shadow is set in both cases.
class ThemedScreen : public ViewController, public DarkBottomProtocol
{
public:
    explicit ThemedScreen(bool answers) : m_answers(answers) {}
    int shadows = 0;
    int updates = 0;
    void setDrakTopShadowView() override { ++shadows; }
    bool respondsToUpdateView() const override { return m_answers; }
    void updateView() override { ++updates; }

private:
    bool m_answers;
};

// Naming itself as the template argument gives each kind its own static windowController, so two
// kinds do not replace each other's.
class PlainToolWindow : public ToolWindow<PlainToolWindow, 320, 200>
{
public:
    using ToolWindow::ToolWindow;
};

class FollowingToolWindow : public ToolWindow<FollowingToolWindow, 320, 200>
{
public:
    using ToolWindow::ToolWindow;
    // Left empty, the window restyles its content in the default way; when set, this runs instead.
    // It is handed over during loading, so it must be set before loadWindowIfNeeded.
    std::function<void()> restyle;

protected:
    void windowDidLoad() override
    {
        // The base loads first, so following starts on a window that is ready.
        ToolWindow::windowDidLoad();
        toolwindow::followAppearance(this, restyle);
    }
};

TEST(ToolWindowKind, KeepsTheLatestWindowOfEachKindAndIsSeeThrough)
{
    ToolKitEnvironment env;
    PlainToolWindow first;
    first.loadWindowIfNeeded();
    EXPECT_EQ(PlainToolWindow::windowController, &first);
    EXPECT_NEAR(first.window()->windowOpacity(), 0.98, 0.01); // kept in 255 steps
    {
        // The inner scope destroys the second window while the first still lives. The pointer then
        // becomes null; it does not fall back to the first.
        PlainToolWindow second;
        second.loadWindowIfNeeded();
        EXPECT_EQ(PlainToolWindow::windowController, &second);
        EXPECT_EQ(FollowingToolWindow::windowController, nullptr) << "another kind keeps its own";
    }
    EXPECT_EQ(PlainToolWindow::windowController, nullptr) << "a closed window is not brought forward";
}

struct RestyleCase {
    const char *name;
    bool answersUpdate;
    // The updateView calls expected after one change: 1 if the screen answers for it, else 0.
    int updates;
};

class ToolWindowAppearance : public ::testing::TestWithParam<RestyleCase>
{
};

TEST_P(ToolWindowAppearance, AnAppearanceChangeRestylesTheContent)
{
    ToolKitEnvironment env;
    ThemedScreen *screen = nullptr;
    // The window calls this factory while loading; until then screen is null.
    FollowingToolWindow window([&] {
        return screen = new ThemedScreen(GetParam().answersUpdate);
    });
    window.loadWindowIfNeeded();
    ASSERT_NE(screen, nullptr);
    Appearance::shared().setForcedName(Appearance::darkAqua);
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_EQ(screen->shadows, 1);
    EXPECT_EQ(screen->updates, GetParam().updates);
}

INSTANTIATE_TEST_SUITE_P(Table, ToolWindowAppearance,
                         ::testing::Values(RestyleCase{"shadow_alone", false, 0},
                                           RestyleCase{"shadow_and_theme", true, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ToolWindowAppearanceOwn, AWindowMayRestyleItsOwnWay)
{
    ToolKitEnvironment env;
    ThemedScreen *screen = nullptr;
    FollowingToolWindow window([&] { return screen = new ThemedScreen(true); });
    int restyled = 0;
    window.restyle = [&] { ++restyled; };
    window.loadWindowIfNeeded();
    Appearance::shared().setForcedName(Appearance::darkAqua);
    EXPECT_EQ(restyled, 1);
    // The content does answer for updateView and could take a shadow, yet the window's own
    // callback replaces the default restyling.
    EXPECT_EQ(screen->shadows, 0) << "its own way alone";
}

using Status = ToolKitSuperViewController::statusEnum;

struct MoveCase {
    const char *name;
    Status to;
    bool moves;
    // The tab selected afterwards; a refused move stays on 9, the overview.
    int tab;
};

class ShowScreenIfAny : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(ShowScreenIfAny, MovesOnlyToAScreenItsFeatureHas)
{
    ToolKitEnvironment env;
    struct Page : ToolKitSuperViewController {};
    ToolKitBottomViewTabViewController::registerScreen("UninstallerOverview", [] { return new Page; });
    ToolKitBottomViewTabViewController::registerScreen("UninstallerDetail", [] { return new Page; });
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("Uninstaller"));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    auto *overview = dynamic_cast<Page *>(tabs->childViewController(9));
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(tabs->selectedTabViewItemIndex(), 9);

    EXPECT_EQ(overview->showScreenIfAny(GetParam().to, TabViewController::Transition::SlideLeft), GetParam().moves);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), GetParam().tab);
    // A refused move must leave the status alone as well, or status and tab would disagree.
    EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value(QStringLiteral("Uninstaller")),
              GetParam().moves ? GetParam().to : Status::overview);
}

// UninstallerDetail is the key of tab 10. The screen table lists WatchFile under FileManager and
// Hideview under Hide, so the uninstaller has neither and stays on tab 9.
INSTANTIATE_TEST_SUITE_P(Table, ShowScreenIfAny,
                         ::testing::Values(MoveCase{"a_screen_it_has", Status::detail, true, 10},
                                           MoveCase{"a_screen_it_lacks", Status::watchFile, false, 9},
                                           MoveCase{"another_tools_kind", Status::hideHideView, false, 9}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShowScreenIfAnyOutside, OutsideAToolkitWindowNothingMoves)
{
    ToolKitEnvironment env;
    ToolKitSuperViewController outside;
    EXPECT_FALSE(outside.showScreenIfAny(Status::overview, TabViewController::Transition::SlideRight));
}

} // namespace toolscreenframes
