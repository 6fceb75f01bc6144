/*
 * Checks how a toolkit window turns a tool and a status into a tab. The key is the tool's title
 * followed by a screen name, ViewDictionary gives the tab for it, and the root's viewStatus
 * remembers the status under the title. Tabs without a registered factory show the unavailable
 * screen, so tests register theirs before the window opens. The later tests follow appearance and
 * language changes through the top bar and the shown screen, and read the results directly after
 * the call.
 */
#include "ToolKitTestEnvironment.h"

#include "platform/Appearance.h"
#include "ui/clean/MainWindowController.h"
#include "ui/kit/Button.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/View.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/toolkit/ToolKitUnavailableViewController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>

using namespace toolkittest;
using Status = ToolKitSuperViewController::statusEnum;

namespace {

// --- the screen table ---

struct TableCase {
    const char *key;
    int tab; // -1: no such key
};

class ScreenTable : public ::testing::TestWithParam<TableCase>
{};

TEST_P(ScreenTable, MapsAKeyToItsTabExactly)
{
    const auto &c = GetParam();
    const QString key = QLatin1String(c.key);
    // The default of -1 keeps a missing key apart from the real tabs, which start at 0; a plain
    // value(key) would read 0 and pass for NTFSOverview.
    if (c.tab < 0)
        EXPECT_FALSE(ToolKitSuperViewController::ViewDictionary().contains(key)) << c.key;
    else
        EXPECT_EQ(ToolKitSuperViewController::ViewDictionary().value(key, -1), c.tab) << c.key;
}

// Tabs 0 to 14 each appear once. The four keys at -1 are near misses: three differ from a real key
// only in letter case, as WifiOverview from WiFiOverview, and the last lacks the tool's title.
INSTANTIATE_TEST_SUITE_P(Keys, ScreenTable,
                         ::testing::Values(TableCase{"NTFSOverview", 0}, TableCase{"UnarchiverOverview", 1},
                                           TableCase{"HideOverview", 2}, TableCase{"HideHideview", 3},
                                           TableCase{"WiFiOverview", 4}, TableCase{"WiFiRootview", 5},
                                           TableCase{"MaintenanceOverview", 6}, TableCase{"MaintenanceRootview", 7},
                                           TableCase{"FileManagerOverview", 8}, TableCase{"UninstallerOverview", 9},
                                           TableCase{"UninstallerDetail", 10}, TableCase{"FileManagerWatchFile", 11},
                                           TableCase{"PrivacyOverview", 12}, TableCase{"PrivacyDetail", 13},
                                           TableCase{"NTFSDetail", 14}, TableCase{"WifiOverview", -1},
                                           TableCase{"HideHideView", -1}, TableCase{"NTFSdetail", -1},
                                           TableCase{"Overview", -1}));

// The raw text need not match the enumerator: "Hideview" gives hideHideView. A change of case, an
// empty text or a trailing space gives no status at all.
TEST(ScreenStatus, RawValuesMatchExactly)
{
    EXPECT_EQ(ToolKitSuperViewController::status("Hideview"), Status::hideHideView);
    EXPECT_EQ(ToolKitSuperViewController::status("Overview"), Status::overview);
    EXPECT_EQ(ToolKitSuperViewController::status("WatchFile"), Status::watchFile);
    for (const char *raw : {"HideView", "detail", "", "Overview "})
        EXPECT_EQ(ToolKitSuperViewController::status(QLatin1String(raw)), std::nullopt) << raw;
}

TEST(ScreenTableContents, EveryToolOfBothRegistriesHasItsOverviewScreen)
{
    ToolKitEnvironment env;
    // Eight tools match the eight keys ending in "Overview" in the table above; a ninth tool needs
    // a key and a tab of its own.
    ASSERT_EQ(ToolKitEnvironment::toolkit()->featureInfo.size(), 8);
    for (const FeatureInfo &f : ToolKitEnvironment::toolkit()->featureInfo)
        EXPECT_TRUE(ToolKitSuperViewController::ViewDictionary().contains(f.title + "Overview"))
            << f.title.toStdString();
}

// --- the window ---

class ToolKitWindow : public ::testing::Test
{
protected:
    ToolKitEnvironment env;
};

TEST_F(ToolKitWindow, OpensOnTheToolsOverviewScreenThatSaysItIsNotAvailableYet)
{
    for (const FeatureInfo &f : ToolKitEnvironment::toolkit()->featureInfo) {
        // The environment keeps each window open to the end of the test, so the delegate and
        // window checks below also show that the windows are not mixed up.
        ToolKitMainWindowController *w = env.openWindow(f);
        ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
        // For the tool "Privacy" the key is "PrivacyOverview" and the expected tab 12.
        const int expected = ToolKitSuperViewController::ViewDictionary().value(f.title + "Overview");
        EXPECT_EQ(tabs->selectedTabViewItemIndex(), expected) << f.title.toStdString();
        EXPECT_EQ(tabs->tabCount(), 15);
        // The fallback is detail so that a missing entry fails instead of passing as overview.
        EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value(f.title, Status::detail), Status::overview);
        EXPECT_EQ(ToolKitEnvironment::rootOf(w)->windowDelegate, w);
        EXPECT_EQ(w->windowController(), w);
        // The window may round its opacity to one of 255 steps, so one step of difference is
        // allowed.
        EXPECT_NEAR(w->window()->windowOpacity(), MainWindowController::kAlpha, 1.0 / 255);

        // The environment registers no screen, so each tab holds the unavailable screen.
        auto *screen = qobject_cast<ToolKitUnavailableViewController *>(tabs->childViewController(expected));
        ASSERT_NE(screen, nullptr) << f.title.toStdString();
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->toolkitWindow(), w);
        EXPECT_EQ(screen->messageLabel->text(), "This tool is not available yet.");
        EXPECT_EQ(screen->titleLabel->text(), SwitchLanguageService::getLocalString(f.title));
        EXPECT_FALSE(screen->imageView->pixmap().isNull()) << "the tool's picture";
        EXPECT_EQ(w->window()->windowTitle(), SwitchLanguageService::getLocalString(f.title) + " \u2014 Zentidy Pro");
    }
}

TEST_F(ToolKitWindow, TheHiderOpensOnItsOverviewTab)
{
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("Hide"));
    // The hider has two screens, HideOverview on tab 2 and HideHideview on tab 3; opening takes
    // the first.
    EXPECT_EQ(ToolKitEnvironment::tabsOf(w)->selectedTabViewItemIndex(), 2);
    EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value("Hide"), Status::overview);
}

TEST_F(ToolKitWindow, ARegisteredScreenTakesItsTabAndTheOthersStayUnavailable)
{
    // Two separate types let the casts below tell which factory filled which tab. A local class
    // cannot carry Q_OBJECT, hence dynamic_cast instead of qobject_cast.
    struct Overview : ToolKitSuperViewController {};
    struct Detail : ToolKitSuperViewController {};
    ToolKitBottomViewTabViewController::registerScreen("UninstallerOverview", [] { return new Overview; });
    ToolKitBottomViewTabViewController::registerScreen("UninstallerDetail", [] { return new Detail; });
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("Uninstaller"));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    auto *overview = dynamic_cast<Overview *>(tabs->childViewController(9));
    ASSERT_NE(overview, nullptr);
    EXPECT_NE(dynamic_cast<Detail *>(tabs->childViewController(10)), nullptr);
    // Tab 12 is PrivacyOverview, for which no factory was registered.
    EXPECT_NE(qobject_cast<ToolKitUnavailableViewController *>(tabs->childViewController(12)), nullptr);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 9);

    // A screen moves on through the tab controller: the status first, the
    // tab when the slide has ended (animations take no time here).
    EXPECT_TRUE(overview->showScreen(Status::detail, TabViewController::Transition::SlideLeft));
    // The status is kept under the tool's title, not under the tab number.
    EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value("Uninstaller"), Status::detail);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 10);

    // Closed on its second screen and shown again, the window keeps it.
    ToolKitSuperViewController::backToMainWindow(w->window());
    // The window is only hidden: its controller, tabs and viewStatus live on, which is why tab 10
    // and detail are still there after showWindow.
    EXPECT_FALSE(w->window()->isVisible());
    w->showWindow();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 10);
    EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value("Uninstaller"), Status::detail);

    // A screen that sits in no toolkit window has no tabs to move, so it reports false.
    ToolKitSuperViewController outside;
    EXPECT_FALSE(outside.showScreen(Status::detail, TabViewController::Transition::SlideLeft));
    EXPECT_EQ(outside.toolkitWindow(), nullptr);
}

TEST_F(ToolKitWindow, TheHiderSwitchHandsItsListTheKindAndOthersSwitchPlainly)
{
    // Takes the kind through HideKindScreen. The optional stays empty until setCurrentKind is
    // called, so a switch that forgets the call cannot pass.
    struct List : ToolKitSuperViewController, HideKindScreen {
        std::optional<HideService::HideKind> kind;
        void setCurrentKind(HideService::HideKind k) override { kind = k; }
    };
    List *list = nullptr;
    ToolKitBottomViewTabViewController::registerScreen("HideHideview", [&list] { return list = new List; });
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("Hide"));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    // Tab 3 is not the one shown, yet its factory has run: opening the window builds hidden
    // screens too.
    ASSERT_NE(list, nullptr);
    // The first two arguments are the tabs left and entered; the kind goes to the screen entered,
    // here the list on tab 3.
    tabs->HideTransition(2, 3, TabViewController::Transition::SlideLeft, HideService::HideKind::encrypt);
    EXPECT_EQ(list->kind, HideService::HideKind::encrypt);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    // Tab 2 holds the unavailable screen, which does not implement HideKindScreen.
    tabs->HideTransition(3, 2, TabViewController::Transition::SlideRight, HideService::HideKind::hide);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2) << "a screen that takes no kind is switched to all the same";
    tabs->FileManagerTransition(2, 8, TabViewController::Transition::SlideLeft);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 8);
}

TEST_F(ToolKitWindow, TheTopBarShowsTheModuleTitleInTheLightOrDarkLook)
{
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("WiFi"));
    ToolKitTopViewController *top = ToolKitEnvironment::topOf(w);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rootViewController, ToolKitEnvironment::rootOf(w));
    EXPECT_EQ(top->modelBtn->attributedTitle().string,
              SwitchLanguageService::getLocalString(ToolKitEnvironment::toolkit()->title));
    EXPECT_TRUE(top->logoBtn->isHidden());
    EXPECT_TRUE(top->productName->isHidden());
    ASSERT_TRUE(top->backgroundView->layer());
    EXPECT_FALSE(top->backgroundView->layer()->gradient.has_value()) << "white without a dark main window";

    // The main window is there before the appearance is forced. No events are spun after that, so
    // the top bar and the shown screen must have changed within the call.
    SceneFactory::instantiateWindowController(QStringLiteral("Main"), QStringLiteral("RootMainWindowController"));
    Appearance::shared().setForcedName(Appearance::darkAqua);
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_TRUE(top->backgroundView->layer()->gradient.has_value());
    auto *screen = qobject_cast<ToolKitUnavailableViewController *>(
        ToolKitEnvironment::tabsOf(w)->childViewController(ToolKitEnvironment::tabsOf(w)->selectedTabViewItemIndex()));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->darkTopShadowView, nullptr) << "the shown screen was told";
    EXPECT_TRUE(screen->darkTopShadowView->isVisible());
    Appearance::shared().setForcedName(Appearance::aqua);
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    EXPECT_FALSE(top->backgroundView->layer()->gradient.has_value());
    // Going back to light hides the shadow view but keeps it, so the pointer is still read here.
    EXPECT_FALSE(screen->darkTopShadowView->isVisible());
}

TEST_F(ToolKitWindow, TheLanguageChangesTheTextsOfTheShownScreensOnce)
{
    // Counts the calls; two registrations for one screen would show up as two calls per language
    // change.
    struct Counting : ToolKitSuperViewController, SwitchLanguageProtocol {
        int calls = 0;
        void SwitchLanguage() override { ++calls; }
    };
    Counting *screen = nullptr;
    ToolKitBottomViewTabViewController::registerScreen("PrivacyOverview", [&screen] { return screen = new Counting; });
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool("Privacy"));
    ASSERT_NE(screen, nullptr);
    // A theme switch shows the screen again without hiding it first.
    screen->viewWillAppear();
    EXPECT_EQ(screen->languageRegistrations(), 1);

    SwitchLanguageService::changeLanguage("de");
    EXPECT_EQ(screen->calls, 1);
    EXPECT_EQ(w->window()->windowTitle(), SwitchLanguageService::getLocalString("Privacy") + " \u2014 Zentidy Pro");
    EXPECT_EQ(ToolKitEnvironment::topOf(w)->modelBtn->attributedTitle().string,
              SwitchLanguageService::getLocalString(ToolKitEnvironment::toolkit()->title));
    // Tab 0 was built with the window but never shown, and a screen registers only when it
    // appears.
    auto *other =
        qobject_cast<ToolKitUnavailableViewController *>(ToolKitEnvironment::tabsOf(w)->childViewController(0));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->languageRegistrations(), 0) << "a hidden screen does not listen";

    // Closing drops the registration, so the change to "fr" leaves the count at 1. The controller
    // itself stays in env.windows, which keeps the screen readable.
    w->close();
    EXPECT_EQ(screen->languageRegistrations(), 0);
    SwitchLanguageService::changeLanguage("fr");
    EXPECT_EQ(screen->calls, 1);
}

TEST_F(ToolKitWindow, WithoutAFeatureTheWindowIsNamedAfterTheProduct)
{
    auto *bare = qobject_cast<ToolKitMainWindowController *>(
        SceneFactory::instantiateWindowController("regularToolKitModel", "ToolKitMainWindowController"));
    ASSERT_NE(bare, nullptr);
    // Built without openWindow, so it is handed to the environment here to be destroyed with the
    // others.
    env.windows.emplace_back(bare);
    bare->loadWindowIfNeeded();
    // The window is loaded but not shown, so the step that names it is called by hand.
    ToolKitEnvironment::rootOf(bare)->viewDidAppear();
    EXPECT_EQ(bare->window()->windowTitle(), "Zentidy Pro");
    EXPECT_EQ(ToolKitEnvironment::rootOf(bare)->featureWindowTitle(), "Zentidy Pro");
}

} // namespace
