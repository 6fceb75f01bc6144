/*
 * Checks the feature window from its screen table to its size on the display. The table maps a
 * feature's title and status to a tab index, and the window tests confirm that a newly opened
 * window lands on the scan tab the table gives. They go through the root controller, which holds
 * the top bar and the tab controller, to check title, theme, language and reopening. The last test
 * works on the sort menu alone, without a window.
 */
#include "CleanTestEnvironment.h"

#include "platform/Appearance.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/TopViewController.h"
#include "ui/kit/Button.h"
#include "ui/kit/View.h"
#include "ui/shell/RootMainWindowController.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

using namespace cleantest;
using Status = CleanSuperViewController::statusEnum;

namespace {

CleanRootViewController *rootOf(MainWindowController *w)
{
    // The cast gives null for any other kind of content. tabsOf and topOf use the result
    // unchecked, so they need a window whose content is a CleanRootViewController.
    return qobject_cast<CleanRootViewController *>(w->contentViewController());
}

CleanBottomTabViewController *tabsOf(MainWindowController *w)
{
    // The tab controller is the root's child 1 and the top bar its child 0, so a change in the
    // order of the children breaks both helpers.
    return qobject_cast<CleanBottomTabViewController *>(rootOf(w)->childViewController(1));
}

TopViewController *topOf(MainWindowController *w)
{
    return qobject_cast<TopViewController *>(rootOf(w)->childViewController(0));
}

// --- the screen table ---

struct TableCase {
    const char *title;
    Status status;
    int tab; // -1: no such key
};

class ScreenTable : public ::testing::TestWithParam<TableCase>
{};

TEST_P(ScreenTable, MapsTitleAndStatusToATab)
{
    const auto &c = GetParam();
    // The key is the title directly followed by the status text, with no separator: System Junk
    // with the scan status gives "System JunkScan", which leads to tab 0.
    const QString key = QLatin1String(c.title) + CleanSuperViewController::rawValue(c.status);
    // Absence is tested with contains. In the other branch the default of -1 keeps a missing key
    // from passing as tab 0.
    if (c.tab < 0)
        EXPECT_FALSE(CleanSuperViewController::ViewDictionary().contains(key)) << key.toStdString();
    else
        EXPECT_EQ(CleanSuperViewController::ViewDictionary().value(key, -1), c.tab) << key.toStdString();
}

// Scan tab 0 serves System Junk and iTunes Junk, and tab 4 the other six features. Detail tab 1 is
// shared by System Junk, iTunes Junk and Trash Bins, while the remaining five have one each. The
// statuses between and after these two have no screen of their own, hence the -1 rows.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScreenTable,
    ::testing::Values(TableCase{"System Junk", Status::scan, 0}, TableCase{"iTunes Junk", Status::scan, 0},
                      TableCase{"iPhoto Junk", Status::scan, 4}, TableCase{"Email Junk", Status::scan, 4},
                      TableCase{"Similar Photo", Status::scan, 4}, TableCase{"Trash Bins", Status::scan, 4},
                      TableCase{"Large & Old Files", Status::scan, 4}, TableCase{"Duplicate Finder", Status::scan, 4},
                      TableCase{"System Junk", Status::detail, 1}, TableCase{"iPhoto Junk", Status::detail, 2},
                      TableCase{"Email Junk", Status::detail, 3}, TableCase{"iTunes Junk", Status::detail, 1},
                      TableCase{"Trash Bins", Status::detail, 1}, TableCase{"Similar Photo", Status::detail, 7},
                      TableCase{"Large & Old Files", Status::detail, 6},
                      TableCase{"Duplicate Finder", Status::detail, 5}, TableCase{"System Junk", Status::scanning, -1},
                      TableCase{"System Junk", Status::scanDone, -1}, TableCase{"Trash Bins", Status::cleanning, -1},
                      TableCase{"Trash Bins", Status::cleanDone, -1}));

TEST(ScreenTableContents, EveryRegistryFeatureHasBothKeys)
{
    CleanEnvironment env;
    for (const FeatureInfo &f : CleanEnvironment::cleaning()->featureInfo) {
        EXPECT_TRUE(CleanSuperViewController::ViewDictionary().contains(f.title + "Scan")) << f.title.toStdString();
        EXPECT_TRUE(CleanSuperViewController::ViewDictionary().contains(f.title + "Detail")) << f.title.toStdString();
    }
    // Eight features with two keys each make 16, so a leftover or extra key fails here. A new
    // feature needs both keys and a higher count.
    EXPECT_EQ(CleanSuperViewController::ViewDictionary().size(), 16);
}

// --- the feature window ---

class FeatureWindow : public ::testing::Test
{
protected:
    CleanEnvironment env;
};

TEST_F(FeatureWindow, OpensOnTheFeaturesScanScreenUnderItsTitle)
{
    for (const FeatureInfo &f : CleanEnvironment::cleaning()->featureInfo) {
        MainWindowController *w = env.openWindow(f);
        const int expected = (f.title == "System Junk" || f.title == "iTunes Junk") ? 0 : 4;
        EXPECT_EQ(tabsOf(w)->selectedTabViewItemIndex(), expected) << f.title.toStdString();
        // The default differs from the expected status, so a feature with no entry fails instead
        // of passing by chance.
        EXPECT_EQ(rootOf(w)->viewStatus.value(f.title, Status::cleanDone), Status::scan);
        EXPECT_EQ(w->window()->windowTitle(), f.title + " \u2014 Zentidy Pro") << "the edition's product name";
        EXPECT_EQ(tabsOf(w)->tabCount(), CleanBottomTabViewController::kTabCount);
        EXPECT_EQ(rootOf(w)->windowDelegate, w);
    }
}

TEST_F(FeatureWindow, TheTopBarShowsTheModuleTitleInTheLightOrDarkLook)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    TopViewController *top = topOf(w);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->modelBtn->attributedTitle().string, CleanEnvironment::cleaning()->title);
    EXPECT_TRUE(top->logoBtn->isHidden());
    ASSERT_TRUE(top->backgroundView->layer());
    EXPECT_FALSE(top->backgroundView->layer()->gradient.has_value()) << "white without a dark main window";

    WindowController *main =
        SceneFactory::instantiateWindowController(QStringLiteral("Main"), QStringLiteral("RootMainWindowController"));
    // The top bar takes its dark look from the main window, so the test makes sure that window is
    // registered before it forces the dark appearance.
    ASSERT_EQ(RootMainWindowController::rootMainWindowController(), main);
    Appearance::shared().setForcedName(Appearance::darkAqua);
    EXPECT_TRUE(top->backgroundView->layer()->gradient.has_value());
    Appearance::shared().setForcedName(Appearance::aqua);
    EXPECT_FALSE(top->backgroundView->layer()->gradient.has_value());
}

TEST_F(FeatureWindow, ReopeningShowsTheScreenLeftWithoutStartingOver)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    CleanBottomTabViewController *tabs = tabsOf(w);
    rootOf(w)->viewStatus.insert("System Junk", Status::detail);
    // Tab 1 is the detail screen of System Junk in the table, so the tab and the status set above
    // agree.
    tabs->transition(0, 1, TabViewController::Transition::SlideLeft);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 1);
    CleanSuperViewController::backToMainWindow(w);
    EXPECT_FALSE(w->window()->isVisible());
    // If the first-appearance step ran again, it would put the window back on tab 0 with the scan
    // status.
    w->showWindow();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 1);
    EXPECT_EQ(rootOf(w)->viewStatus.value("System Junk"), Status::detail) << "the first-appearance step ran once";
}

TEST_F(FeatureWindow, ScreensReachTheirWindowThroughTheTabController)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    auto *scan = qobject_cast<CleanSuperViewController *>(tabsOf(w)->childViewController(0));
    ASSERT_NE(scan, nullptr);
    // Only the root holds the window directly. A screen inside the tabs has a null delegate and
    // finds the window through its tab controller, and a screen outside any tab controller gets
    // null.
    EXPECT_EQ(scan->windowDelegate, nullptr);
    EXPECT_EQ(scan->featureWindow(), w);
    CleanSuperViewController outside;
    EXPECT_EQ(outside.featureWindow(), nullptr);
}

TEST_F(FeatureWindow, LanguageObservationLastsWhileTheScreenIsShown)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    TopViewController *top = topOf(w);
    EXPECT_GE(top->languageRegistrations(), 1);
    w->close();
    // A closed window's top bar must hold no registration, and showing it has to register again.
    // The check above allows more than one while it is shown.
    EXPECT_EQ(top->languageRegistrations(), 0);
}

TEST_F(FeatureWindow, TheTitleFollowsTheLanguageAndFallsBackToTheProductName)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    SwitchLanguageService::changeLanguage("de");
    EXPECT_EQ(w->window()->windowTitle(), QString::fromUtf8("Systemmüll \u2014 Zentidy Pro"));

    auto *bare = qobject_cast<MainWindowController *>(
        SceneFactory::instantiateWindowController("proCleanModel", "MainWindowController"));
    ASSERT_NE(bare, nullptr);
    // This window did not come from openWindow, so it is handed to the environment here to be
    // destroyed with the others.
    env.windows.emplace_back(bare);
    rootOf(bare)->viewDidAppear(); // no feature record was handed over
    EXPECT_EQ(bare->window()->windowTitle(), "Zentidy Pro");
}

// The screens lay their controls out for at least their own size: a window
// smaller than that cut the scan button and the Clean button off.
TEST_F(FeatureWindow, AtItsSmallestSizeTheShownScreenKeepsEveryControlInside)
{
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    QMainWindow *window = w->window();
    // This asks for less than the minimum, which the window must refuse. Events are processed next
    // so that the layout has settled before anything is measured.
    window->resize(500, 350);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->contentViewController()->size(), MainWindowController::kMinimumSize);
    EXPECT_GE(window->height(), MainWindowController::kMinimumSize.height());

    ViewController *screen = tabsOf(w)->childViewController(tabsOf(w)->selectedTabViewItemIndex());
    ASSERT_NE(screen, nullptr);
    int checked = 0;
    for (QWidget *control : screen->findChildren<QWidget *>()) {
        // Controls that are hidden or have no area cannot be cut off, so they are skipped.
        if (!control->isVisibleTo(window) || control->width() <= 0 || control->height() <= 0)
            continue;
        if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLabel *>(control))
            continue;
        // A control's position is relative to its parent, so it is mapped to window coordinates
        // before the comparison. In a window 600 wide, a button at x 550 with width 80 would end
        // at 629 and fail.
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window->rect().contains(inWindow))
            << control->objectName().toStdString() << " at " << inWindow.x() << "," << inWindow.y() << " "
            << inWindow.width() << "x" << inWindow.height();
        ++checked;
    }
    // Without this the test would pass when the loop found no control at all.
    EXPECT_GT(checked, 0);
}

TEST_F(FeatureWindow, OpensFittedIntoTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindowController *w = env.openWindow(CleanEnvironment::cleaning()->featureInfo.first());
    const QRect frame = w->window()->geometry();
    EXPECT_GE(frame.left(), area.left());
    EXPECT_GE(frame.top(), area.top());
    // The minimum size wins over the screen: on a display smaller than the minimum, the window may
    // be larger than the available area.
    EXPECT_LE(frame.width(), std::max(area.width(), MainWindowController::kMinimumSize.width()));
    EXPECT_LE(frame.height(), std::max(area.height(), MainWindowController::kMinimumSize.height()));
    // A window wider than the area cannot keep both edges inside, so the right edge is checked
    // only when the width fits. The bottom edge is treated the same way.
    if (frame.width() <= area.width()) {
        EXPECT_LE(frame.right(), area.right());
    }
    if (frame.height() <= area.height()) {
        EXPECT_LE(frame.bottom(), area.bottom());
    }
}

// --- the sort menu's title map ---

TEST(SortTitles, MapShownTextsBackToTheirEnglishTitles)
{
    CleanEnvironment env;
    CleanSuperViewController screen;
    QComboBox menu;
    menu.addItems({"Name", "Size", "Ascending"});
    env.bundle.writePlist("fr.lproj/English.strings", QVariantMap{{"Name", "Nom"}, {"Size", "Taille"}});

    screen.setSortTitle(&menu, screen.popUpItemName);
    EXPECT_EQ(menu.itemText(0), "Name");
    EXPECT_EQ(screen.popUpItemName.value("Name"), "Name");
    screen.setSortTitle(&menu, screen.popUpItemName);
    EXPECT_EQ(menu.itemText(1), "Size") << "twice without a change leaves it alone";

    SwitchLanguageService::changeLanguage("fr");
    screen.setSortTitle(&menu, screen.popUpItemName);
    EXPECT_EQ(menu.itemText(0), "Nom");
    EXPECT_EQ(menu.itemText(2), "Ascending") << "no entry: the English title";
    EXPECT_EQ(screen.popUpItemName.value("Nom"), "Name");
    // The map holds both directions, so in French "Name" leads to "Nom". A lookup for the English
    // title has to start from the text the menu shows.
    EXPECT_EQ(screen.popUpItemName.value("Name"), "Nom");

    SwitchLanguageService::changeLanguage("en");
    screen.setSortTitle(&menu, screen.popUpItemName);
    EXPECT_EQ(menu.itemText(1), "Size");
    // Entries from earlier languages stay in the map, so "Taille" is still understood after the
    // return to English.
    EXPECT_EQ(screen.popUpItemName.value("Taille"), "Size") << "every text shown still leads home";
}

} // namespace
