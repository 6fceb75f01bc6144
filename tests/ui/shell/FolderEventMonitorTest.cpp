/*
 * Checks the trash watch against real file moves in a temporary folder. A FolderEventMonitor first
 * takes in the applications already present, then announces each one that arrives later through
 * the announcer set by the fixture. The set of known applications, the set of new ones and the
 * announcer are static, so each test resets them before and after. File events arrive through the
 * event loop, so tests spin until a condition holds. Where nothing should happen, most of them
 * trash a marker application and wait for that instead.
 */
#include "ui/shell/FolderEventMonitor.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using testsupport::makeDir;
using testsupport::spinUntil;
using testsupport::writeFile;

namespace {

// A freedesktop Trash under a temporary home, with a staging folder on the
// same file system to move applications from, as a file manager does.
class TrashWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FolderEventMonitor::resetForTesting();
        // Joins the three parts into one line, so a test can check the whole announcement with a
        // single comparison.
        FolderEventMonitor::setAnnouncer([this](const QString &id, const QString &title, const QString &subtitle) {
            announced.append(id + '|' + title + '|' + subtitle);
        });
        makeDir(files());
        makeDir(temp.filePath("Trash/info"));
        makeDir(staging());
    }
    // The announcer captures this fixture, so the static state is cleared before the fixture goes
    // away.
    void TearDown() override { FolderEventMonitor::resetForTesting(); }

    QString files() const { return temp.filePath("Trash/files"); }
    QString staging() const { return temp.filePath("Applications"); }

    QString makeApp(const QString &name)
    {
        const QString path = staging() + '/' + name;
        // Writing the inner file also makes the folders above it, so the application is a
        // directory, as a bundle is.
        writeFile(path + "/Contents/Info.plist", "<plist/>");
        return path;
    }
    static void move(const QString &from, const QString &to)
    {
        // A rename brings the whole bundle into the trash in one step. It works only within one
        // file system, which is why staging lies in the same temporary folder.
        ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    }
    void trash(const QString &name) { move(staging() + '/' + name, files() + '/' + name); }
    void putBack(const QString &name) { move(files() + '/' + name, staging() + '/' + name); }
    // Known applications are kept without a trailing slash, while the new list in these tests
    // holds bundles with one. A look-up has to use the form of the set it asks.
    bool known(const QString &name) const
    {
        return FolderEventMonitor::whiteList().contains(QUrl::fromLocalFile(files() + '/' + name));
    }
    // Waits for the watch to have taken in everything up to a marker
    // application trashed last.
    void settle(const QString &marker)
    {
        makeApp(marker);
        trash(marker);
        ASSERT_TRUE(spinUntil([&] { return known(marker); }));
    }

    QTemporaryDir temp;
    QStringList announced;
    const QString kLine = "New App move to Trash|New App move to Trash|Open our app to clean association file";
};

} // namespace

TEST_F(TrashWatch, TrashingAnnouncesOncePuttingBackIsSilentTrashingAgainAnnouncesAgain)
{
    makeApp("Foo.app");
    FolderEventMonitor monitor(files());
    ASSERT_TRUE(monitor.isWatching());

    trash("Foo.app");
    ASSERT_TRUE(spinUntil([&] { return announced.size() == 1; }));
    EXPECT_EQ(announced.first(), kLine);
    EXPECT_TRUE(FolderEventMonitor::newAppList().contains(QUrl::fromLocalFile(files() + "/Foo.app/")));

    putBack("Foo.app");
    // Leaving the known set is the only sign of a put-back, as nothing is announced. It must
    // happen before the next move, or the return would not count as new.
    ASSERT_TRUE(spinUntil([&] { return !known("Foo.app"); }));
    EXPECT_EQ(announced.size(), 1);

    trash("Foo.app");
    ASSERT_TRUE(spinUntil([&] { return announced.size() == 2; }));
    // The new list is a set and keeps the entry after the put-back, so two announcements still
    // leave one application.
    EXPECT_EQ(FolderEventMonitor::newAppList().size(), 1); // the same application, once
}

TEST_F(TrashWatch, ApplicationsPresentAtStartAreNeverAnnounced)
{
    writeFile(files() + "/Old.app/Contents/Info.plist", "<plist/>");
    writeFile(files() + "/folder/Nested.app/Contents/Info.plist", "<plist/>");
    writeFile(files() + "/.hidden/Hidden.app/Contents/Info.plist", "<plist/>");
    writeFile(files() + "/Old.app/Contents/Inner.app/x", "x");
    FolderEventMonitor monitor(files());
    // The first scan enters ordinary folders, but neither hidden ones nor the inside of an
    // application. Of the four written above, only two are found.
    EXPECT_EQ(
        FolderEventMonitor::whiteList(),
        (QSet<QUrl>{QUrl::fromLocalFile(files() + "/Old.app"), QUrl::fromLocalFile(files() + "/folder/Nested.app")}));

    // Emptying it from the Trash forgets it silently.
    ASSERT_TRUE(QDir(files() + "/Old.app").removeRecursively());
    ASSERT_TRUE(spinUntil([&] { return !known("Old.app"); }));
    settle("Marker.app");
    EXPECT_EQ(announced.size(), 1); // the marker only
}

TEST_F(TrashWatch, SeveralEventsForOneMoveAnnounceOnce)
{
    makeApp("Foo.app");
    const QString entry = staging() + "/org.example.Tool.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Tool\n");
    FolderEventMonitor monitor(files());

    // Created first, then the item moved over it: two events, one arrival.
    makeDir(files() + "/Foo.app");
    // The target already exists as an empty directory, which rename may replace, so the same name
    // arrives twice.
    trash("Foo.app");
    ASSERT_EQ(::link(QFile::encodeName(entry).constData(),
                     QFile::encodeName(files() + "/org.example.Tool.desktop").constData()),
              0);
    // A copy is moved and not the original, because rename does nothing when both names are links
    // to the same file.
    ASSERT_TRUE(QFile::copy(entry, staging() + "/copy.desktop"));
    move(staging() + "/copy.desktop", files() + "/org.example.Tool.desktop");
    settle("Marker.app");
    EXPECT_EQ(announced.size(), 3); // Foo, the entry, the marker
    EXPECT_EQ(FolderEventMonitor::newAppList().size(), 3);
}

TEST_F(TrashWatch, OnlyApplicationsOfOthersCount)
{
    FolderEventMonitor monitor(files());
    // The application's own bundle is left out even though its name has the right ending.
    makeApp("ZentidyPro.app");
    makeApp("Loud.APP");
    writeFile(staging() + "/notes.txt", "x");
    trash("ZentidyPro.app");
    // The ending is compared with case, so .APP is no application here.
    trash("Loud.APP");
    move(staging() + "/notes.txt", files() + "/notes.txt");
    settle("Marker.app");
    EXPECT_EQ(announced.size(), 1);
    EXPECT_FALSE(known("ZentidyPro.app"));
    EXPECT_EQ(FolderEventMonitor::newAppList(), QSet<QUrl>{QUrl::fromLocalFile(files() + "/Marker.app/")});
}

TEST_F(TrashWatch, AStoppedWatchAnnouncesNothing)
{
    FolderEventMonitor monitor(files());
    monitor.stopWatchStream();
    EXPECT_FALSE(monitor.isWatching());
    makeApp("Foo.app");
    trash("Foo.app");
    // There is no condition to wait for when nothing should happen, so the loop gives pending
    // events several chances to be delivered.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(FolderEventMonitor::newAppList().isEmpty());
}

TEST_F(TrashWatch, AMissingTrashIsMadeAndWatched)
{
    // None of these folders exists yet, so the monitor has to make the whole chain before it can
    // watch the last one.
    const QString fresh = temp.filePath("fresh/.local/share/Trash/files");
    FolderEventMonitor monitor(fresh);
    ASSERT_TRUE(QFileInfo(fresh).isDir());
    makeApp("Foo.app");
    move(staging() + "/Foo.app", fresh + "/Foo.app");
    ASSERT_TRUE(spinUntil([&] { return announced.size() == 1; }));
}

TEST(TrashWatchPaths, WhatCountsAsAnApplication)
{
    // A trailing slash makes no difference, and only the last part of the path counts. A bundle
    // inside another is refused, as is a bare .app with no name before it.
    const struct {
        const char *path;
        bool application;
    } cases[] = {
        {"/t/Foo.app", true},
        {"/t/Foo.app/", true},
        {"/t/tool.desktop", true},
        {"/t/Foo.APP", false},
        {"/t/Foo.app/Contents/Bar.app", false},
        {"/t/.app", false},
        {"/t/Foo.apps", false},
        {"/t/Foo", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderEventMonitor::isApplicationPath(QString::fromUtf8(c.path)), c.application) << c.path;
}
