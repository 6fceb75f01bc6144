/*
 * Follows an application from its arrival in the Trash to the uninstaller window. A
 * FolderEventMonitor on the Trash adds arrivals to a shared list and has a notification delivered;
 * the "Clean" button opens a window that takes that list over and leaves it empty. A fake notifier
 * stands in the place of the desktop's and lets a test press the buttons by emitting didActivate.
 * The monitor, the notifier and the current window are shared state, so SetUp and TearDown reset
 * them, and arrivals are awaited with spinUntil.
 */
#include "ui/uninstaller/NotificationService.h"
#include "ui/uninstaller/UninstallerWindowController.h"

#include "ShellTestEnvironment.h"

#include "core/PropertyList.h"
#include "platform/Appearance.h"
#include "support/TestSupport.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/shell/SceneFactory.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A notification centre that keeps what it is given.
class FakeNotifier : public Notifier
{
public:
    void deliver(const Notification &n) override
    {
        // Recorded before the signal, so whoever reacts to didDeliver finds the notification in
        // the list.
        delivered.append(n);
        emit didDeliver(n.identifier);
    }
    void removeAllDeliveredNotifications() override { ++removals; }

    QList<Notification> delivered;
    int removals = 0;
};

class TrashNotification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FolderEventMonitor::resetForTesting();
        // The centre is a member of this fixture; TearDown puts null back before the member is
        // destroyed.
        Notifier::setDefaultCenterForTesting(&notifier);
        // With no delay the withdrawal needs just a turn of the event loop instead of the five
        // seconds that TearDown restores.
        NotificationService::setRemovalDelayForTesting(std::chrono::milliseconds(0));
        registerUninstallerScenes();
        home = env.temp.filePath("root/home/tester");
        trash = home + "/.local/share/Trash/files";
        // The folder has to exist before a test puts its monitor on it.
        testsupport::makeDir(trash);
    }
    void TearDown() override
    {
        // Only the current window is found here; a test that opens several deals with the others
        // itself.
        if (UninstallerWindowController *w = UninstallerWindowController::windowController())
            delete w;
        FolderEventMonitor::resetForTesting();
        Notifier::setDefaultCenterForTesting(nullptr);
        NotificationService::setRemovalDelayForTesting(std::chrono::seconds(5));
    }

    // An application outside the Trash, with a leftover in ~/.config.
    QString makeApp(const QString &name, const QString &identifier)
    {
        const QString path = home + "/Apps/" + name;
        testsupport::makeDir(path + "/Contents");
        EXPECT_TRUE(
            testsupport::writePlist(path + "/Contents/Info.plist", QVariantMap{{"CFBundleIdentifier", identifier}}));
        // The leftover folder bears the bundle identifier, not the application's name, so it can
        // be matched only through Info.plist.
        testsupport::writeFile(home + "/.config/" + identifier + "/settings", "x");
        return path;
    }
    void trashApp(const QString &name)
    {
        // A rename brings the bundle into the Trash whole, in one step, so the monitor does not
        // meet a half-copied one.
        ASSERT_EQ(std::rename(QFile::encodeName(home + "/Apps/" + name).constData(),
                              QFile::encodeName(trash + '/' + name).constData()),
                  0);
    }
    static QStringList titlesOf(const QList<CategoryInfo> &categories)
    {
        QStringList titles;
        for (const CategoryInfo &c : categories)
            titles.append(c.title);
        // Sorted, because arrivals may be listed in a different order than they were moved.
        titles.sort();
        return titles;
    }
    // Emits the button press and returns the window it opened, or null if the current window is
    // still the one from before.
    UninstallerWindowController *press(Notifier::Activation activation)
    {
        UninstallerWindowController *before = UninstallerWindowController::windowController();
        emit notifier.didActivate("New App move to Trash", activation);
        UninstallerWindowController *after = UninstallerWindowController::windowController();
        return after == before ? nullptr : after;
    }

    shelltest::ShellEnvironment env;
    FakeNotifier notifier;
    QString home;
    QString trash;
};

} // namespace

// A copy of an installed application's launcher in the Trash announces
// nothing; the launcher of an application really gone does.
TEST_F(TrashNotification, OnlyAnApplicationReallyGoneIsAnnounced)
{
    const QString applications = home + "/.local/share/applications";
    // This launcher stays where it is, so Vim still counts as installed when the copy lands in the
    // Trash.
    testsupport::writeFile(applications + "/vim.desktop", "[Desktop Entry]\nType=Application\nName=Vim\nExec=vim\n");
    testsupport::writeFile(home + "/copy.desktop", "[Desktop Entry]\nType=Application\nName=Vim\nExec=vim\n");
    testsupport::writeFile(applications + "/org.example.Editor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor-gone\n");
    FolderEventMonitor monitor(trash);
    ASSERT_EQ(std::rename(QFile::encodeName(home + "/copy.desktop").constData(),
                          QFile::encodeName(trash + "/vim.desktop").constData()),
              0);
    // The editor's own launcher is moved, which leaves none behind in the applications folder.
    ASSERT_EQ(std::rename(QFile::encodeName(applications + "/org.example.Editor.desktop").constData(),
                          QFile::encodeName(trash + "/org.example.Editor.desktop").constData()),
              0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered.size() == 1; }));
    // The whole set is compared, so vim.desktop among the arrivals would fail here.
    EXPECT_EQ(FolderEventMonitor::newAppList(), QSet<QUrl>{QUrl::fromLocalFile(trash + "/org.example.Editor.desktop")});
}

TEST_F(TrashNotification, AnArrivalIsAnnouncedWithButtonsAndWithdrawnAfterDelivery)
{
    makeApp("Foo.app", "com.foo.Foo");
    // The monitor watches before the move, so the bundle is a new arrival for it.
    FolderEventMonitor monitor(trash);
    trashApp("Foo.app");
    ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered.size() == 1; }));
    const Notifier::Notification &n = notifier.delivered.first();
    EXPECT_EQ(n.identifier, "New App move to Trash");
    EXPECT_EQ(n.title, "New App move to Trash");
    EXPECT_EQ(n.subtitle, "Open our app to clean association file");
    EXPECT_EQ(n.actionButtonTitle, "Clean");
    EXPECT_EQ(n.otherButtonTitle, "Cancel");
    // The withdrawal follows delivery through the event loop even without delay, hence the wait.
    EXPECT_TRUE(testsupport::spinUntil([&] { return notifier.removals == 1; }));
}

TEST_F(TrashNotification, CleanOpensAWindowOnWhatWasAnnouncedAndCancelOpensNone)
{
    makeApp("Foo.app", "com.foo.Foo");
    makeApp("Bar.app", "com.bar.Bar");
    FolderEventMonitor monitor(trash);
    trashApp("Foo.app");
    trashApp("Bar.app");
    // Waits for both arrivals in the list; how many notifications announce them is left open.
    ASSERT_TRUE(testsupport::spinUntil([&] { return FolderEventMonitor::newAppList().size() == 2; }));

    for (auto activation : {Notifier::Activation::OtherButtonClicked, Notifier::Activation::ContentsClicked})
        EXPECT_EQ(press(activation), nullptr);
    // Neither button consumes the list, so a later "Clean" still finds both applications.
    EXPECT_EQ(FolderEventMonitor::newAppList().size(), 2);

    // Withdrawals after delivery may have been counted already, so the check below asks for more
    // than before, not for a fixed number.
    const int removalsBefore = notifier.removals;
    UninstallerWindowController *window = press(Notifier::Activation::ActionButtonClicked);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_NEAR(window->window()->windowOpacity(), UninstallerWindowController::kAlpha, 0.01);
    EXPECT_EQ(titlesOf(window->categories()), (QStringList{"Bar.app", "Foo.app"}));
    for (const CategoryInfo &c : window->categories())
        EXPECT_EQ(c.details.size(), 2) << c.title.toStdString(); // the bundle and its ~/.config folder
    // The window has taken the arrivals over; the next press starts from an empty list.
    EXPECT_TRUE(FolderEventMonitor::newAppList().isEmpty());
    EXPECT_GT(notifier.removals, removalsBefore);
}

TEST_F(TrashNotification, EachWindowKeepsItsOwnListAndAClosedOneHearsNoClean)
{
    makeApp("Foo.app", "com.foo.Foo");
    makeApp("Bar.app", "com.bar.Bar");
    FolderEventMonitor monitor(trash);
    trashApp("Foo.app");
    ASSERT_TRUE(testsupport::spinUntil([&] { return FolderEventMonitor::newAppList().size() == 1; }));
    // A QPointer, because closing the window deletes its controller and the test looks for that
    // further down.
    QPointer<UninstallerWindowController> first = press(Notifier::Activation::ActionButtonClicked);
    ASSERT_TRUE(first);

    trashApp("Bar.app");
    // The count is 1 again, not 2: the first press emptied the list, so Bar.app stands alone.
    ASSERT_TRUE(testsupport::spinUntil([&] { return FolderEventMonitor::newAppList().size() == 1; }));
    QPointer<UninstallerWindowController> second = press(Notifier::Activation::ActionButtonClicked);
    ASSERT_TRUE(second);
    EXPECT_EQ(titlesOf(first->categories()), QStringList{"Foo.app"});
    EXPECT_EQ(titlesOf(second->categories()), QStringList{"Bar.app"});

    // A clean of the second window ends with its category emptied.
    auto finishSecond = second->cleanFinishedHandler();
    QList<CategoryInfo> emptied = second->categories();
    // A category left without records is dropped from the window when the handler runs.
    emptied.first().details.clear();
    finishSecond(emptied);
    EXPECT_TRUE(second->categories().isEmpty());
    EXPECT_EQ(titlesOf(first->categories()), QStringList{"Foo.app"});

    // The first window is closed before its clean ends.
    auto finishFirst = first->cleanFinishedHandler();
    const QList<CategoryInfo> finished = first->categories();
    first->window()->close();
    // The controller is deleted through the event loop, some time after close.
    ASSERT_TRUE(testsupport::spinUntil([&] { return first.isNull(); }));
    finishFirst(finished); // reaches nobody
    EXPECT_TRUE(second);
}

TEST_F(TrashNotification, ASecondCleanOpensAnEmptyWindowThatFollowsTheAppearance)
{
    makeApp("Foo.app", "com.foo.Foo");
    FolderEventMonitor monitor(trash);
    trashApp("Foo.app");
    ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered.size() == 1; }));
    QPointer<UninstallerWindowController> first = press(Notifier::Activation::ActionButtonClicked);
    ASSERT_TRUE(first);
    UninstallerWindowController *window = press(Notifier::Activation::ActionButtonClicked);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->categories().isEmpty());
    EXPECT_EQ(first->categories().size(), 1);
    // With the first window gone, the changes of appearance must reach the second without touching
    // the deleted one.
    delete first;
    Appearance::shared().setForcedName(Appearance::darkAqua);
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    Appearance::shared().setForcedName(Appearance::aqua);
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    // Lifts the forced name, which is shared beyond this test.
    Appearance::shared().setForcedName(std::nullopt);
}
