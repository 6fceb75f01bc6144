/*
 * Drives AppDelegate through a desktop session's events: launching, archives handed over,
 * reopening, menu commands, tray clicks and a second process. After each step the tests check
 * windows, stored settings, opened links, dialogs and usage events. The environment records the
 * last three in env.opened, env.dialogs and env.usage, so nothing reaches a real browser. The main
 * window, the main menu and AppDelegate::showMainWindow are reached through static members. A test
 * that launches twice therefore destroys the first delegate and calls resetForTesting before
 * launching again. Files passed to applicationOpenFiles before applicationDidFinishLaunching
 * decide whether the main window opens.
 */
#include "ShellTestEnvironment.h"

#include "core/AppModuleService.h"
#include "core/UserDefaults.h"
#include "engines/metrics/System.h"
#include "platform/Appearance.h"
#include "platform/SingleInstance.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/EventMonitor.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/shell/MainMenu.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/StatusItem.h"
#include "ui/shell/TopMainViewController.h"
#include "ui/shell/RootMainViewController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace shelltest;

namespace {

// The environment belongs to the fixture while the delegates are locals of the test bodies, so
// each delegate is destroyed before the environment it works in.
class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Link keys start with a company name, so one settings file can serve editions of
        // different companies. The home link holds plain text, which the link tests use as the
        // case that must open nothing.
        env.writeSettings({{"quorvexinstall_link", "https://www.quorvex.example/welcome"},
                           {"quorvexsupport_link", "https://www.quorvex.example/support"},
                           {"quorvexhome_link", "not a link"},
                           {"moraxiinstall_link", "https://www.moraxi.example/welcome"},
                           {"product_name", "Zentidy Pro"}});
    }

    // Finishes launching at once, so no file can be handed over beforehand. Tests that need
    // applicationOpenFiles or another change between construction and launch build the delegate
    // themselves. The caller must keep the returned pointer, because dropping it ends the
    // delegate.
    std::unique_ptr<AppDelegate> launch()
    {
        auto delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // Counts hidden windows as well as visible ones, since topLevelWidgets lists both. A closed
    // window that still exists is therefore included, which lets a test tell one reused window
    // from two.
    static QList<QWidget *> windowsNamed(const QString &name)
    {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                found << w;
        return found;
    }

    // Looks the submenu up afresh on each call. It gives an empty list when the item or its
    // submenu is absent, so callers that index the result rely on a launch having built the menu.
    static QList<QAction *> languageItems()
    {
        QAction *language = MainMenu::item(AppDelegate::kSettingsMenu, AppDelegate::kLanguageItem);
        return language && language->menu() ? language->menu()->actions() : QList<QAction *>();
    }

    // Returns the texts in menu order. Comparing the whole list with a one-element list proves
    // both that the expected language is marked and that no other still is.
    static QStringList checkedLanguages()
    {
        QStringList checked;
        for (QAction *a : languageItems())
            if (a->isChecked())
                checked << a->text();
        return checked;
    }

    // The flag is kept per company, under the company name followed by a fixed suffix, so a launch
    // of one company's edition does not mark another's.
    static bool launchedFlag(const QString &company)
    {
        return UserDefaults::standard()->value(company + "HasLaunchedOnce").toBool();
    }

    ShellEnvironment env;
};

} // namespace

TEST_F(AppDelegateTest, TheFirstLaunchOpensTheInstallPageAndLogsItsEventOnce)
{
    {
        // The inner block ends this delegate before the second launch. What carries over is the
        // stored flag and the environment's recordings, as it would between two runs of the
        // application.
        auto delegate = launch();
        EXPECT_TRUE(launchedFlag("quorvex"));
        ASSERT_EQ(env.opened.size(), 1);
        EXPECT_EQ(env.opened[0], QUrl("https://www.quorvex.example/welcome"));
        EXPECT_EQ(env.usage->starts(), 1);
        // This event is recorded on the main thread, so it can be read straight after the launch.
        // The language event further down comes from another thread and has to be waited for.
        const auto events = env.usage->events();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].name, "First Launch");
        EXPECT_EQ(events[0].attributes, QVariantMap({{"model", System::model()}}));
        EXPECT_TRUE(events[0].onMainThread);
        ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
        EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());
    }
    // Drops the first main window, so that the last check speaks of the window opened by the
    // second launch and not of one left over.
    RootMainWindowController::resetForTesting();
    auto again = launch();
    EXPECT_EQ(env.opened.size(), 1) << "a later launch opens nothing";
    EXPECT_EQ(env.usage->events().size(), 1);
    // Starts are counted per launch and reach 2, while the list of events stays at 1.
    EXPECT_EQ(env.usage->starts(), 2);
    EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());
}

TEST_F(AppDelegateTest, AnInstallSettingThatIsNotAWebAddressOpensNothing)
{
    // A file address is a well-formed URL, so this checks that the scheme is looked at and not
    // just whether the text parses.
    env.writeSettings({{"quorvexinstall_link", "file:///etc/passwd"}, {"product_name", "Zentidy Pro"}});
    auto delegate = launch();
    EXPECT_TRUE(env.opened.isEmpty());
    // The flag is stored and the event logged even though no page opened, so the next launch does
    // not count as a first one again.
    EXPECT_TRUE(launchedFlag("quorvex"));
    EXPECT_EQ(env.usage->events().size(), 1);
}

TEST_F(AppDelegateTest, LaunchingWithAnArchiveShowsOnlyTheExtractionWindow)
{
    auto delegate = std::make_unique<AppDelegate>();
    // The files arrive before launching has finished, as on a cold start from a file manager. Of
    // the two paths only the first is kept, and showMainWindow drops to false to hold the main
    // window back.
    delegate->applicationOpenFiles({"/tmp/photos.rar", "/tmp/other.7z"});
    EXPECT_FALSE(AppDelegate::showMainWindow);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(DecompressionSignleViewController::decompressionFiles, std::optional<QString>("/tmp/photos.rar"));
    EXPECT_EQ(windowsNamed("DecompressionWindowController").size(), 1);
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
    // The launch uses the block up: it skips the main window once and sets showMainWindow back to
    // true.
    EXPECT_TRUE(AppDelegate::showMainWindow);

    // An empty list still makes a window, but clears the stored path, so the earlier archive is
    // not carried into it.
    delegate->applicationOpenFiles({});
    EXPECT_EQ(windowsNamed("DecompressionWindowController").size(), 2) << "every call makes a new window";
    EXPECT_FALSE(DecompressionSignleViewController::decompressionFiles.has_value());
}

// A file that is no archive is refused with the one alert before any window
// shows: a first launch goes on to the main window, a hand-over to the
// running application leaves its windows as they were.
TEST_F(AppDelegateTest, AFileThatIsNoArchiveIsRefusedBeforeAnyWindow)
{
    const QString notes = env.temp.filePath("notes.txt");
    testsupport::writeFile(notes, "shopping list\n");
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationOpenFiles({notes});
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "Decompress Failed");
    EXPECT_TRUE(env.dialogs[0].text.startsWith("\"notes.txt\" is a text file, not an archive."))
        << env.dialogs[0].text.toStdString();
    // The expected sentence says "not an archive", which passes here. Only the words "the archive"
    // are ruled out, since they would call the refused file an archive after all.
    EXPECT_FALSE(env.dialogs[0].text.contains("the archive")) << env.dialogs[0].text.toStdString();
    EXPECT_TRUE(windowsNamed("DecompressionWindowController").isEmpty());
    // A refused file does not hold back the main window, whereas the accepted archive in the test
    // above does.
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());

    // The same file handed to the running application brings a second alert, so the count goes
    // from 1 to 2. showMainWindow stays true because nothing was accepted.
    delegate->applicationOpenFiles({notes});
    EXPECT_EQ(env.dialogs.size(), 2);
    EXPECT_TRUE(windowsNamed("DecompressionWindowController").isEmpty());
    EXPECT_TRUE(AppDelegate::showMainWindow);
}

// On a dark desktop the refusal of a file given at a cold launch is the
// first thing shown: it is drawn dark, as the main window after it is.
TEST_F(AppDelegateTest, TheFirstAlertOfALaunchOnADarkDesktopIsDark)
{
    // The name ends in .rar but the content is plain text. The alert still comes, so it is the
    // content that gets a file refused and not its extension.
    const QString notes = env.temp.filePath("notes.rar");
    testsupport::writeFile(notes, "shopping list\n");
    Appearance::shared().setForcedName(Appearance::darkAqua);
    // An empty presenter takes the recording one out, so a real QMessageBox appears.
    // applicationOpenFiles then does not return until that box is closed, which is why the timer
    // below has to find it, measure it and close it.
    UIUtil::setDialogPresenterForTesting({});
    int panelLightness = -1;
    // A lightness runs from 0 to 255, so -1 marks a value that was not read. If the label is not
    // found, the text check fails, because -1 is not above 150.
    int textLightness = -1;
    bool shown = false;
    QTimer watch;
    // Runs inside the alert's own event loop. Ticks that come before the box is visible return
    // early and leave the work to a later one.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the box is measured, so that no further tick can measure or close it a
        // second time.
        watch.stop();
        shown = true;
        const QImage image = box->grab().toImage();
        // A point near the top edge, halfway across, samples the panel's background above the
        // texts.
        panelLightness = image.pixelColor(image.width() / 2, 4).lightness();
        // This is the object name Qt itself gives to the label with a message box's informative
        // text.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            textLightness = label->palette().color(label->foregroundRole()).lightness();
        // Closing the box ends the modal loop and lets applicationOpenFiles return. Without it the
        // test would hang there.
        box->done(0);
    });
    // Must be running before the file is handed over, because that call blocks while the alert is
    // open.
    watch.start(10);
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationOpenFiles({notes});
    ASSERT_TRUE(shown);
    EXPECT_LT(panelLightness, 100) << "the alert's panel is light";
    EXPECT_GT(textLightness, 150) << "the alert's text is dark";
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
}

TEST_F(AppDelegateTest, TheEditionZentidyStopsTheTrashWatch)
{
    auto pro = launch();
    EXPECT_TRUE(pro->trashMon()->isWatching());
    EXPECT_EQ(pro->trashMon()->trashPath(), env.temp.filePath("root/home/tester/.local/share/Trash/files"));
    // The old delegate goes first and the main window after it, so the second edition starts with
    // neither.
    pro.reset();
    RootMainWindowController::resetForTesting();

    // The edition has to be set before the launch that should see it. The settings file is named
    // after the edition, so a new one is written along with it.
    env.bundle.setEdition("Zentidy", "moraxi");
    env.bundle.writePlist("ZentidySetting.plist", QVariantMap{{"product_name", "Zentidy"}});
    auto plain = launch();
    // Only the trash watch differs for this edition. It still opens the same kind of main window
    // as the one before.
    EXPECT_FALSE(plain->trashMon()->isWatching());
    EXPECT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
}

TEST_F(AppDelegateTest, PartnerEditionsHideTheMakersHelpItemsAndShowTheirOwnWindow)
{
    // The maker's edition comes first to show that both help items start out visible. The checks
    // after the second launch then prove a change and not just a default.
    auto maker = launch();
    EXPECT_TRUE(MainMenu::item(AppDelegate::kHelpMenu, 2)->isVisible());
    EXPECT_TRUE(MainMenu::item(AppDelegate::kHelpMenu, 3)->isVisible());
    maker.reset();
    RootMainWindowController::resetForTesting();

    env.bundle.setEdition("Sweepdale", "kestrove");
    env.bundle.writePlist("SweepdaleSetting.plist", QVariantMap{{"product_name", "Sweepdale"}});
    auto partner = launch();
    EXPECT_FALSE(MainMenu::item(AppDelegate::kHelpMenu, 2)->isVisible());
    EXPECT_FALSE(MainMenu::item(AppDelegate::kHelpMenu, 3)->isVisible());
    // The item after the two hidden ones stays, so a partner edition loses single entries and not
    // the whole rest of the menu.
    EXPECT_TRUE(MainMenu::item(AppDelegate::kHelpMenu, 4)->isVisible());
    ASSERT_NE(KestroveRootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(KestroveRootMainWindowController::rootMainWindowController()->window()->isVisible());
    // The two kinds of edition have separate root controllers, each with its own static pointer. A
    // launch fills only the one for its group, and code that looks for the main window has to ask
    // the right one.
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(partner->trashMon()->isWatching());
}

TEST_F(AppDelegateTest, ACompanyNamingBothKindsIsAMakerEdition)
{
    // The company text holds a maker's name and a partner's name at once. The maker's name wins,
    // which settles the group, the root window and the help items together.
    env.bundle.setEdition("ZentidyPro", "quorvex kestrove");
    auto delegate = launch();
    EXPECT_EQ(AppDelegate::editionGroup(), AppDelegate::EditionGroup::Maker);
    EXPECT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(MainMenu::item(AppDelegate::kHelpMenu, 2)->isVisible());
}

TEST_F(AppDelegateTest, ACompanyOfNeitherKindShowsNothingAndIgnoresReopen)
{
    env.bundle.setEdition("ZentidyPro", "acme");
    auto delegate = launch();
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_EQ(KestroveRootMainWindowController::rootMainWindowController(), nullptr);
    // Hiding the two help items belongs to partner editions alone. A company in neither group
    // keeps them, although it gets no main window.
    EXPECT_TRUE(MainMenu::item(AppDelegate::kHelpMenu, 2)->isVisible());
    // The return value is true even though nothing is shown, so it says nothing about whether a
    // window was opened.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
}

// The desktop portal is asked without waiting: on a dark desktop its answer
// may arrive before the main window exists, after the status item's first
// look-ups settled on the light look. The window opens dark all the same.
TEST_F(AppDelegateTest, ADarkDesktopToldBeforeTheMainWindowExistsOpensItDark)
{
    auto delegate = std::make_unique<AppDelegate>();
    // Takes the place of the light answer that earlier look-ups have already stored. The launch
    // has to replace this value with the forced dark one and not keep it.
    UIInfo::setColorModel("Light");
    Appearance::shared().setForcedName(Appearance::darkAqua);
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    auto *top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    ASSERT_NE(top, nullptr);
    // The top bar is checked as well as the colour model, because a view built from the old value
    // would stay light even after the model was corrected.
    EXPECT_TRUE(top->hasDarkBackground());
}

TEST_F(AppDelegateTest, ReopenBringsAHiddenMainWindowBack)
{
    auto delegate = launch();
    // The pointer is kept across the close because closing only hides the window. The last check
    // relies on that: reopening shows this same controller and makes no new one.
    WindowController *main = RootMainWindowController::rootMainWindowController();
    main->close();
    EXPECT_FALSE(AppDelegate::applicationHasVisibleWindows());
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), main);
}

TEST_F(AppDelegateTest, AMakerReopenWithAnotherWindowVisibleShowsTheMainWindow)
{
    auto delegate = std::make_unique<AppDelegate>();
    // An archive before the launch keeps the main window from being made, so the reopen below has
    // to create it and not merely show it.
    delegate->applicationOpenFiles({"/tmp/a.rar"});
    delegate->applicationDidFinishLaunching();
    // Handing over a second archive once launching has finished sets the block again, since the
    // launch had just lifted it.
    delegate->applicationOpenFiles({"/tmp/b.rar"});
    ASSERT_EQ(RootMainWindowController::rootMainWindowController(), nullptr);
    // A single reopen is enough for a maker edition, even with the block set and extraction
    // windows on screen. The partner edition in the next test needs two.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(AppDelegate::applicationHasVisibleWindows()));
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());
}

TEST_F(AppDelegateTest, APartnerReopenAfterAnArchiveFirstLiftsTheBlock)
{
    env.bundle.setEdition("Sweepdale", "kestrove");
    env.bundle.writePlist("SweepdaleSetting.plist", QVariantMap{{"product_name", "Sweepdale"}});
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationOpenFiles({"/tmp/a.rar"});
    delegate->applicationDidFinishLaunching();
    // The launch had raised showMainWindow after the first archive. This second one lowers it
    // again, and that is the state the reopens start from.
    delegate->applicationOpenFiles({"/tmp/b.rar"});
    EXPECT_FALSE(AppDelegate::showMainWindow);

    // With the block set, the first reopen only lifts it and opens nothing. The window comes with
    // the second call, which finds showMainWindow true.
    delegate->applicationShouldHandleReopen(true);
    EXPECT_EQ(KestroveRootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(AppDelegate::showMainWindow);
    delegate->applicationShouldHandleReopen(true);
    ASSERT_NE(KestroveRootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(KestroveRootMainWindowController::rootMainWindowController()->window()->isVisible());
}

TEST_F(AppDelegateTest, TheStatusItemTogglesThePopoverAndPressesElsewhereCloseIt)
{
    // Has to come before the launch, because the status item looks for a tray when it is made.
    // Without one its button is null, as the next test shows.
    StatusItem::setSystemTrayAvailableForTesting(true);
    auto delegate = launch();
    StatusBarButton *button = delegate->statusItem()->button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->imageName(), "Status");
    EXPECT_EQ(delegate->statusItem()->length(), 30);
    EXPECT_EQ(delegate->popover()->contentViewController()->objectName(), "StatusViewController");

    button->click();
    EXPECT_TRUE(delegate->popover()->isShown());
    button->click();
    EXPECT_FALSE(delegate->popover()->isShown());

    // Opens the popover once more, so that the press delivered next has something to close.
    button->click();
    EventMonitor::deliverForTesting(EventMonitor::kRightMouseDown);
    EXPECT_FALSE(delegate->popover()->isShown());
    // The popover is already closed here. The press must not act as a toggle and bring it back.
    EventMonitor::deliverForTesting(EventMonitor::kLeftMouseDown);
    EXPECT_FALSE(delegate->popover()->isShown()) << "with the popover closed a press changes nothing";
    EXPECT_EQ(delegate->eventMonitor()->mask(), 10u);
}

TEST_F(AppDelegateTest, WithoutASystemTrayTheStatusItemHasNoButton)
{
    auto delegate = launch();
    EXPECT_EQ(delegate->statusItem()->button(), nullptr);
    // With no tray there is no button to show the popover from, so the call has to leave it
    // closed.
    delegate->showPopover(nullptr);
    EXPECT_FALSE(delegate->popover()->isShown());
}

// A tray that starts after the application still gets the icon, with its
// click and its menu, once the item looks again.
TEST_F(AppDelegateTest, ATrayThatAppearsLaterGetsTheIconAndItsMenu)
{
    // A short interval makes the next look for a tray come quickly. It is set before the launch so
    // that the first wait already uses it.
    StatusItem::setRetryIntervalForTesting(20);
    auto delegate = launch();
    StatusItem *item = delegate->statusItem();
    ASSERT_EQ(item->button(), nullptr);
    EXPECT_TRUE(item->isWaitingForTray());
    // Attached while the tray is still absent, so the signal cannot be sent before anyone listens.
    QSignalSpy appeared(item, &StatusItem::buttonAppeared);

    StatusItem::setSystemTrayAvailableForTesting(true);
    // The wait runs the event loop, which lets the item's retry timer fire. Five seconds is the
    // upper limit, not the expected time.
    ASSERT_TRUE(appeared.wait(5000)) << "looked for again without any event of ours";
    // The interval is a static setting, so the short value would otherwise stay in force for
    // status items made later.
    StatusItem::setRetryIntervalForTesting(5000);
    StatusBarButton *button = item->button();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(item->isWaitingForTray());
    EXPECT_EQ(button->imageName(), "Status");
    // A button made late gets the same menu object that the dock uses, just as one made at launch
    // does.
    EXPECT_EQ(button->menu(), delegate->applicationDockMenu(qApp));
    button->click();
    EXPECT_TRUE(delegate->popover()->isShown());
    button->click();
    EXPECT_FALSE(delegate->popover()->isShown());
    EXPECT_EQ(appeared.count(), 1);
    // A further look with the button already in place reports success and keeps that button, so
    // callers may hold on to the pointer.
    EXPECT_TRUE(item->recheckSystemTray());
    EXPECT_EQ(item->button(), button) << "one button, made once";
}

TEST_F(AppDelegateTest, ThePopoverTakesTheFocusAndClosesWhenItGoesElsewhere)
{
    StatusItem::setSystemTrayAvailableForTesting(true);
    auto delegate = launch();
    WindowController *main = RootMainWindowController::rootMainWindowController();
    ASSERT_NE(main, nullptr);
    // The main window must be active first. Otherwise the later change of focus could not be told
    // from one still pending since the launch.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->window()));
    // The panel can be fetched before the popover is shown, and the same widget is awaited on both
    // openings.
    QWidget *panel = delegate->popover()->panel();

    delegate->statusItem()->button()->click();
    ASSERT_TRUE(delegate->popover()->isShown());
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel)) << "shown from the tray, the popover has the focus";

    // No button or mouse press is involved here, so the popover closes because of the focus change
    // alone.
    main->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->window()));
    EXPECT_FALSE(delegate->popover()->isShown()) << "the focus went to another window";

    // Closing by loss of focus must leave the toggle in step: one click opens the popover again
    // and is not spent on closing it.
    delegate->statusItem()->button()->click();
    EXPECT_TRUE(delegate->popover()->isShown()) << "the tray opens it again";
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
}

TEST_F(AppDelegateTest, TheDockMenuIsTheTraysMenuAndBringsTheMainWindowBack)
{
    StatusItem::setSystemTrayAvailableForTesting(true);
    auto delegate = launch();
    QMenu *dock = delegate->applicationDockMenu(qApp);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->title(), "MyMenu");
    EXPECT_EQ(delegate->statusItem()->button()->menu(), dock);

    // Separators are left out, so index 0 is the open command and index 1 is Quit, wherever the
    // dividing lines stand.
    QList<QAction *> items;
    for (QAction *a : dock->actions())
        if (!a->isSeparator())
            items << a;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Open Zentidy Pro");
    // Compared as a pointer: the dock menu holds the very action of the main menu, so a change of
    // its text or state shows in both places.
    EXPECT_EQ(items[1], MainMenu::item(0, 2)) << "the main menu's own Quit";
    EXPECT_EQ(items[1]->text(), "Quit");

    WindowController *main = RootMainWindowController::rootMainWindowController();
    ASSERT_NE(main, nullptr);
    // Closing hides the window but keeps its controller, so the open command below has the same
    // one to bring back.
    main->close();
    ASSERT_FALSE(main->window()->isVisible());
    items[0]->trigger();
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_EQ(RootMainWindowController::rootMainWindowController(), main);

    languageItems()[3]->trigger(); // Français
    // The open command contains the product name, so a change of language has to rebuild its text
    // around that name.
    EXPECT_EQ(items[0]->text(), "Ouvrir Zentidy Pro");
    EXPECT_EQ(items[1]->text(), "Quitter");
}

TEST_F(AppDelegateTest, OtherWindowsOfferTheMainMenusQuitLanguageAndHelp)
{
    auto delegate = launch();
    WindowController *main = RootMainWindowController::rootMainWindowController();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->window()->menuWidget(), MainMenu::shared()) << "only the main window has the main menu";

    delegate->duplicateConfigureAction(nullptr);
    WindowController *other = DuplicateConfigureWindowController::windowController;
    ASSERT_NE(other, nullptr);
    auto *bar = qobject_cast<QMenuBar *>(other->window()->menuWidget());
    ASSERT_NE(bar, nullptr);
    // A menu bar can sit in only one window at a time, so other windows get a bar of their own and
    // the main window keeps the shared one.
    EXPECT_NE(bar, MainMenu::shared());
    QList<QMenu *> menus;
    for (QAction *a : bar->actions())
        menus << a->menu();
    // The second bar holds the main menu's own submenu objects, not copies. The lists are compared
    // by pointer and in order: the first menu, then settings, then help.
    EXPECT_EQ(menus,
              (QList<QMenu *>{MainMenu::submenu(0), MainMenu::submenu(AppDelegate::kSettingsMenu),
                              MainMenu::submenu(AppDelegate::kHelpMenu)}));
    EXPECT_TRUE(menus.value(0)->actions().contains(MainMenu::item(0, 2))) << "Quit";

    // The language chosen in the other window's menu is the application's.
    QMenu *languages = menus.value(1)->actions().value(AppDelegate::kLanguageItem)->menu();
    ASSERT_NE(languages, nullptr);
    languages->actions().value(4)->trigger(); // Deutsch
    EXPECT_EQ(checkedLanguages(), QStringList({"Deutsch"}));
    EXPECT_EQ(menus.value(2)->title(), "Hilfe");
    // Both the shared submenu's title and the entry in this window's bar must change, or the bar
    // would keep showing the old word.
    EXPECT_EQ(bar->actions().value(2)->text(), "Hilfe");

    // A bare controller with no content of its own also gets a menu bar, and its title is the
    // product name from the settings.
    WindowController plain(QStringLiteral("PlainWindow"));
    plain.showWindow();
    EXPECT_NE(qobject_cast<QMenuBar *>(plain.window()->menuWidget()), nullptr);
    EXPECT_EQ(plain.window()->windowTitle(), "Zentidy Pro");
}

TEST_F(AppDelegateTest, LaunchMarksTheStoredLanguage)
{
    auto defaults = UserDefaults::standard();
    // The choice is stored before the launch because that is when the menu's mark is set from it.
    defaults->setValue("ZentidyProSwitchLanguageService", "es");
    defaults->sync();
    auto delegate = launch();
    const auto items = languageItems();
    ASSERT_EQ(items.size(), 11);
    // The order is fixed and other tests depend on it: they pick French by index 3 and German by
    // index 4. A language added in the middle would shift those.
    const QStringList titles = {"English",         "日本語", "Español",    "Français", "Deutsch", "繁體中文",
                                "lingua italiana", "한국어", "Nederlands", "Polski",   "русский"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(items[i]->text(), titles[i]);
    EXPECT_EQ(checkedLanguages(), QStringList({"Español"}));
    // The delegate remembers which item carries the mark. For the stored "es" that is index 2, the
    // third entry.
    EXPECT_EQ(delegate->lastMenuItem(), items[2]);
}

TEST_F(AppDelegateTest, ChoosingALanguageMovesTheMarkStoresAnnouncesAndReportsIt)
{
    auto delegate = launch();
    EXPECT_EQ(checkedLanguages(), QStringList({"English"}));
    auto *top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    ASSERT_NE(top, nullptr);
    // The launch has already logged an event, so the wait below counts from here and asks for one
    // more than this number.
    const int before = int(env.usage->events().size());

    languageItems()[3]->trigger(); // Français
    EXPECT_EQ(checkedLanguages(), QStringList({"Français"}));
    EXPECT_EQ(UserDefaults::standard()->value("ZentidyProSwitchLanguageService").toString(), "fr");
    EXPECT_EQ(top->btnArray().value(1).button->text(), "Nettoyer") << "the shown top bar re-applied its texts";
    EXPECT_EQ(MainMenu::submenu(AppDelegate::kSettingsMenu)->title(), "Réglages");

    // The language event is recorded away from the main thread, so it may not be there yet when
    // the trigger returns.
    ASSERT_TRUE(env.usage->waitFor(before + 1));
    const auto event = env.usage->events().last();
    EXPECT_EQ(event.name, "LanguageEvent");
    EXPECT_EQ(event.attributes.value("title"), "Français ChangePath Button");
    EXPECT_EQ(event.attributes.value("email"), "None");
    EXPECT_FALSE(event.onMainThread);

    // A checkable action flips its mark when triggered, so choosing the current language again
    // could leave none marked. The handler has to keep it set.
    languageItems()[3]->trigger();
    EXPECT_EQ(checkedLanguages(), QStringList({"Français"}));
}

TEST_F(AppDelegateTest, LinkCommandsOpenOnlyWebAddresses)
{
    auto delegate = launch();
    // Clears the install page opened by the first launch, so that the counts below are those of
    // the link commands alone.
    env.opened.clear();
    delegate->supportAction(nullptr);
    ASSERT_EQ(env.opened.size(), 1);
    EXPECT_EQ(env.opened[0], QUrl("https://www.quorvex.example/support"));
    delegate->homeAction(nullptr);     // "not a link"
    // A missing setting yields its own key as text. That is no web address either, so the count
    // stays at 1.
    delegate->feedbackAction(nullptr); // no setting: the key text itself
    EXPECT_EQ(env.opened.size(), 1);
}

// Without a browser a help link says so, with the address to copy; a setting
// that is no web address opens nothing and says nothing.
TEST_F(AppDelegateTest, ALinkNoBrowserOpensIsToldWithItsAddress)
{
    auto delegate = launch();
    // Switched off only after the launch, so the install page opened there is not reported as a
    // failure.
    env.browserOpens = false;
    env.dialogs.clear();
    delegate->supportAction(nullptr);
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "No web browser");
    EXPECT_TRUE(env.dialogs[0].text.endsWith("\nhttps://www.quorvex.example/support"))
        << env.dialogs[0].text.toStdString();
    // This setting is refused before any browser is tried, so the missing browser does not matter
    // and no second dialog appears.
    delegate->homeAction(nullptr); // "not a link"
    EXPECT_EQ(env.dialogs.size(), 1);
}

// "Send Feedback" is a mail address: it goes to the mail program, and
// without one the address is told as one no mail program could open.
TEST_F(AppDelegateTest, AFeedbackAddressGoesToTheMailProgram)
{
    env.writeSettings({{"quorvexfeedback_link", "mailto:feedback@quorvex.example"}, {"product_name", "Zentidy Pro"}});
    auto delegate = launch();
    env.opened.clear();
    delegate->feedbackAction(nullptr);
    ASSERT_EQ(env.opened.size(), 1);
    EXPECT_EQ(env.opened[0], QUrl("mailto:feedback@quorvex.example"));
    EXPECT_TRUE(env.dialogs.isEmpty());

    // The same switch covers mail addresses, so it now plays a missing mail program.
    env.browserOpens = false;
    delegate->feedbackAction(nullptr);
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "No mail program");
    // The text shows the bare address without its mailto: prefix, ready to be copied into a mail
    // program.
    EXPECT_EQ(env.dialogs[0].text, "No mail program could open this address:\nfeedback@quorvex.example");
}

TEST_F(AppDelegateTest, ASettingsWindowIsMadeOnceAndShownAgain)
{
    auto delegate = launch();
    delegate->duplicateConfigureAction(nullptr);
    // A QPointer becomes null when its object is deleted. That it still leads to a window after
    // the close shows that closing only hides it.
    QPointer<WindowController> first = DuplicateConfigureWindowController::windowController;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isVisible());
    first->close();
    delegate->duplicateConfigureAction(nullptr);
    EXPECT_EQ(DuplicateConfigureWindowController::windowController, first);
    EXPECT_TRUE(first->window()->isVisible());
    // The count includes hidden windows, so a second one made by mistake would show up here even
    // if it were not visible.
    EXPECT_EQ(windowsNamed("DuplicateConfigureWindowController").size(), 1);

    // Each kind of settings window keeps its own static controller, so opening one does not take
    // the place of another.
    delegate->similarConfigureAction(nullptr);
    EXPECT_NE(SimilarConfigureWindowController::windowController, nullptr);
}

TEST_F(AppDelegateTest, TheUpdateCommandSaysWhatTheServerOffers)
{
    testsupport::LoopbackHttpServer server;
    server.respond(200, R"({"version":"2.0.0","url":"https://www.quorvex.example/zentidy-2.0.0.deb"})");
    // The update link has to point at this test's own server, so the settings are written only
    // once its address is known.
    env.writeSettings(
        {{"quorvexupdate_link", server.url("/zentidy/version.json").toString()}, {"product_name", "Zentidy Pro"}});
    auto delegate = launch();
    // A check ends later, in the event loop. The spy's count rises by one per check, from 1 to 4,
    // and each step waits for its own number before reading the last dialog.
    QSignalSpy finished(delegate.get(), &AppDelegate::updateCheckFinished);
    delegate->checkForUpdates();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.count() == 1; }));
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].kind, "Alert");
    EXPECT_EQ(env.dialogs[0].title, "Software Update");
    EXPECT_EQ(env.dialogs[0].buttons, QStringList({"OK"})) << "an answer, not a question to confirm";
    EXPECT_TRUE(env.dialogs[0].text.startsWith("Version 2.0.0 is available.")) << env.dialogs[0].text.toStdString();

    // An offered version that is not newer than the running one counts as up to date. This answer
    // carries no download link and needs none.
    server.respond(200, R"({"version":"1.0.0"})");
    delegate->checkForUpdates();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(env.dialogs.last().text, "You are using the latest version.");

    // A server error is reported to the user like any other outcome, and updateCheckFinished is
    // still sent. Anything waiting for that signal would otherwise wait for good.
    server.respond(500, "oops", "text/plain");
    delegate->checkForUpdates();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.count() == 3; }));
    EXPECT_EQ(env.dialogs.last().text, "The update check failed.");

    // Changed after three checks have run, which shows that the button's text is looked up for
    // each dialog and not kept from the first.
    SwitchLanguageService::changeLanguage("es");
    delegate->checkForUpdates();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.count() == 4; }));
    EXPECT_EQ(env.dialogs.last().buttons, QStringList({"Aceptar"}));
}

TEST_F(AppDelegateTest, ASecondLaunchHandsOverItsFilesOrAReopen)
{
    // Both instances meet in this private folder, so the test does not find a copy of the
    // application running in the same session.
    QTemporaryDir runtime;
    SingleInstance guard("com.quorvex.ZentidyPro", runtime.path());
    ASSERT_EQ(guard.claim({}), SingleInstance::Role::Primary);
    auto delegate = launch();
    delegate->attach(&guard);
    WindowController *main = RootMainWindowController::rootMainWindowController();
    // Hidden here so that the check at the end can only pass if the second launch brought the
    // window back.
    main->close();

    // The second instance runs in its own thread because claim waits up to 5000 ms for the first
    // one. The first one answers through this thread's event loop, so a direct call here would
    // block the very answer it waits for.
    auto secondLaunch = [&](const QStringList &files) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            SingleInstance other("com.quorvex.ZentidyPro", runtime.path());
            EXPECT_EQ(other.claim(files, 5000), SingleInstance::Role::Secondary);
            done = true;
        });
        // Keeps events running until the claim is through. Only then is it safe to join, since
        // joining earlier would stop the event loop the other thread depends on.
        testsupport::spinUntil([&] { return done.load(); });
        t.join();
    };

    secondLaunch({"/tmp/archive.rar"});
    // The claim may return before the first instance has acted on the files, so the window is
    // waited for and not expected at once.
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowsNamed("DecompressionWindowController").size() == 1; }));
    EXPECT_EQ(DecompressionSignleViewController::decompressionFiles, std::optional<QString>("/tmp/archive.rar"));

    // With the extraction window hidden and the main window closed, the next hand-over finds the
    // application with nothing on screen.
    for (QWidget *w : windowsNamed("DecompressionWindowController"))
        w->hide();
    // An empty list means that no file was given, and the running application treats it as a
    // reopen.
    secondLaunch({});
    ASSERT_TRUE(testsupport::spinUntil([&] { return main->window()->isVisible(); }));
}
