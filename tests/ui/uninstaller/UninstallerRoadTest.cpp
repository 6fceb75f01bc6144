// The uninstaller's roads on a temporary home with fixture applications,
// against the real helper process on a temporary socket: the toolkit
// window's scan, "View", checks and clean; and the leftovers window opened
// from an application moved to the Trash. Every file lives in the test's
// temporary folders.
#include "UninstallerScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Modules.h"
#include "core/Service.h"
#include "engines/uninstaller/AppRemoval.h"
#include "helper/HelperHarness.h"
#include "platform/Notifier.h"
#include "platform/Paths.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/MockPackageKit.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/uninstaller/NotificationService.h"
#include "ui/uninstaller/UninstallerDetailViewController.h"
#include "ui/uninstaller/UninstallerEjectViewController.h"
#include "ui/uninstaller/UninstallerScanOverViewController.h"
#include "ui/uninstaller/UninstallerWindowController.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QSplitter>

#include <cstdio>

using namespace uninstallertest;

namespace {

// A notification centre that keeps nothing and shows nothing.
class SilentNotifier : public Notifier
{
public:
    // The count goes up before the signal is emitted, so a slot connected directly already sees
    // the new total. The leftovers tests poll this count to learn that a move to the Trash has
    // been noticed.
    void deliver(const Notification &n) override
    {
        ++delivered;
        emit didDeliver(n.identifier);
    }
    void removeAllDeliveredNotifications() override {}
    int delivered = 0;
};

// Two applications with known sizes, plus the pieces a test needs to reach the helper or to do
// without it. Nothing is started here: a test calls helper.start() and passes that socket to
// useHelper(), or passes a path where nothing listens and makes the installer fail.
class UninstallerRoad : public UninstallerScreenTest
{
protected:
    void SetUp() override
    {
        // The base comes first because home() and root() are used right below.
        UninstallerScreenTest::SetUp();
        installer = std::make_shared<clienttest::FakeInstaller>();
        // Editor, the user's own, with two leftovers; Maps, the system's,
        // with one.
        makeEntry(home(".local/share/applications/org.example.Editor.desktop"), "Editor");
        // Each leftover has its own size, so a wrong sum points at the item that was missed or
        // counted twice: Editor's add up to 42,000 bytes, Maps's to 5,000.
        makeLeftover(home(".config/org.example.Editor"), 12'000);
        makeLeftover(home(".cache/org.example.Editor"), 30'000);
        makeEntry(root("usr/share/applications/org.example.Maps.desktop"), "Maps");
        // Maps is split on purpose: its launcher lies outside the home, its settings inside. One
        // application thus needs both ways of deleting.
        makeLeftover(home(".config/org.example.Maps"), 5'000);
    }
    void TearDown() override
    {
        UninstallerScreenTest::TearDown();
        // The client, the monitor's list and the default notification centre are process-wide, so
        // whatever a test leaves in them would reach the next one. The centre may also point at
        // this fixture's notifier, which is destroyed with the test.
        XPCUtil::setMainForTesting(nullptr);
        FolderEventMonitor::resetForTesting();
        Notifier::setDefaultCenterForTesting(nullptr);
    }

    // Makes the process-wide client talk to the given socket, with the fake installer for putting
    // a helper in place and a limit of 3000 ms. The tests call it before they open a window or
    // start the monitor; TearDown() takes the client away again.
    void useHelper(const QString &socket)
    {
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), socket, installer, printed);
        c.timeLimit = std::chrono::milliseconds(3000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
    }

    // The length of the file, as the "found" and "Selection" figures count it. The "Cleaned"
    // figure is compared with testsupport::leavingBytes() instead. Both must be read before the
    // clean, and QFileInfo gives 0 for a file that no longer exists.
    static qint64 sizeOf(const QString &path) { return QFileInfo(path).size(); }

    // Shared with the client's configuration, so the result a test sets here is the one the client
    // gets when it tries to install the helper.
    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    // Started only by the tests that need it; the others use a socket path that nothing serves.
    helpertest::HelperProcess helper;
    SilentNotifier notifier;
};

// One long walk, since each stage rests on the one before: the scan fills the lists, the ticks
// choose what goes, the clean changes both disk and lists, and Back must find the scan page as it
// was left.
TEST_F(UninstallerRoad, ScanViewCheckAndCleanThroughTheHelper)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    openUninstaller();
    ASSERT_EQ(selectedTab(), 9);
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Scan");
    EXPECT_TRUE(page->rescanBtn->isHidden());
    // value(0) gives an empty list when there is no such row, so a missing row fails here instead
    // of crashing at at(1) and at(2) below. The label at 1 is the title, the one at 2 the figure,
    // which is blank until a scan has ended.
    ASSERT_EQ(page->cateArray.value(0).size(), 3);
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(1))->text(), "Found Files");
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), "");

    // The press marks the scan as started at once: a second press stops
    // it rather than starting another, and "Re-scan" starts nothing.
    page->scanBtn->click();
    // Checked straight after the click, with no wait between: the state has to change within the
    // press itself.
    EXPECT_FALSE(page->canScan());
    EXPECT_TRUE(page->canSuspend());
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Stop");
    // Called directly instead of through its button, which was hidden a moment ago. That the scan
    // can still be stopped afterwards shows that the running one was left alone.
    page->rescanAction();
    EXPECT_TRUE(page->canSuspend());
    // The page's own status tells the end of the scan; settle() then runs before the labels and
    // buttons are read.
    ASSERT_TRUE(testsupport::spinUntil([page] { return page->scanDoneStatus == 1; }));
    settle();
    EXPECT_EQ(page->scanPercent->text(), "Complete");
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "View");
    EXPECT_FALSE(page->rescanBtn->isHidden());

    const QString editor = home(".local/share/applications/org.example.Editor.desktop");
    const QString maps = root("usr/share/applications/org.example.Maps.desktop");
    // The launchers' lengths are read from disk because their text is written by makeEntry(); the
    // three leftovers add 12,000 + 30,000 + 5,000 = 47,000 to them.
    const qint64 found = sizeOf(editor) + 12'000 + 30'000 + sizeOf(maps) + 5'000;
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), ByteCount::string(found));

    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    // The menu's applications by name, each row by where it lies.
    EXPECT_EQ(shownApplications(result), (QStringList{"Editor", "Maps"}));
    EXPECT_EQ(result->currentCategoryIndex(), 0);
    // The launcher leads, then the leftovers by path: ".cache" stands before ".config" although it
    // was created later.
    EXPECT_EQ(shownItems(result),
              (QStringList{"~/.local/share/applications/org.example.Editor.desktop", "~/.cache/org.example.Editor",
                           "~/.config/org.example.Editor"}));
    // The lists take the window's whole height: the top bar makes room.
    QWidget *topBar = toolkittest::ToolKitEnvironment::rootOf(window)->splitView->widget(0);
    EXPECT_TRUE(topBar->isHidden());

    // The whole of Editor (the user's own files, deleted in process), and
    // only the launcher of Maps (outside the home: the helper's).
    const QString mapsTitle = maps.mid(Paths::current().root().size());
    // chooseApplication() only shows an application's items, while clickApplication() ticks it.
    // The row index tells which application the right-hand list belongs to.
    chooseApplication(result, "Maps");
    EXPECT_EQ(result->currentCategoryIndex(), 1);
    EXPECT_EQ(shownItems(result), (QStringList{mapsTitle, "~/.config/org.example.Maps"}));
    // Ticking Editor from Maps's row brings the right-hand list back to Editor, with all its items
    // ticked, hence the state 1.
    clickApplication(result, "Editor");
    EXPECT_EQ(result->currentCategoryIndex(), 0);
    EXPECT_EQ(result->rightDetailBtn->state(), 1);
    chooseApplication(result, "Maps");
    // One of Maps's two items is ticked, so the right-hand button is mixed (-1). The left-hand one
    // is mixed as well, since Editor is ticked whole and Maps only in part.
    clickItem(result, mapsTitle);
    EXPECT_EQ(result->leftCategoryBtn->state(), -1);
    EXPECT_EQ(result->rightDetailBtn->state(), -1);
    // Maps's 5,000 bytes of settings are left out, as only its launcher is ticked.
    const qint64 checked = sizeOf(editor) + 12'000 + 30'000 + sizeOf(maps);
    EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(checked));

    // "Cleaned" will be what leaves the disk, the helper's item too.
    const qint64 leaving = testsupport::leavingBytes(editor)
        + testsupport::leavingBytes(home(".config/org.example.Editor"))
        + testsupport::leavingBytes(home(".cache/org.example.Editor")) + testsupport::leavingBytes(maps);

    // From "Confirm" to the finish nothing can be touched, and a second
    // Clean asks nothing.
    dialogTexts.clear();
    result->cleanBtn->click();
    // dialogTexts takes a title and a text for each message, so two entries are one dialog. It has
    // been answered by the time click() returns, as the clean is already running on the next line.
    EXPECT_EQ(dialogTexts, (QStringList{"Confirmation", "Are you sure to delete the selected files?"}));
    EXPECT_TRUE(result->isCleaning());
    // The casts give the list a single element type; without them the different widget classes
    // could not stand in one braced list.
    for (QWidget *w : {static_cast<QWidget *>(result->cleanBtn), static_cast<QWidget *>(result->categoryTableView),
                       static_cast<QWidget *>(result->detailOutlineView), static_cast<QWidget *>(result->searchField),
                       static_cast<QWidget *>(result->leftCategoryBtn), static_cast<QWidget *>(result->rightDetailBtn),
                       static_cast<QWidget *>(result->backBtn), static_cast<QWidget *>(result->homeBtn),
                       static_cast<QWidget *>(result->sortBtn)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Called directly because the button is disabled by now and a click would do nothing. The
    // count staying at 2 shows that no second confirmation was asked.
    result->cleanAction();
    EXPECT_EQ(dialogTexts.size(), 2);
    ASSERT_TRUE(testsupport::spinUntil([result] { return !result->isCleaning(); }));
    settle();

    // The first three lie in the home, while the last could go only through the helper, so this
    // line covers both ways of deleting.
    for (const QString &gone : {editor, home(".config/org.example.Editor"), home(".cache/org.example.Editor"), maps})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // The item that was not ticked stays, although the application's launcher is gone.
    EXPECT_TRUE(QFileInfo::exists(home(".config/org.example.Maps")));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(leaving));
    EXPECT_EQ(shownApplications(result), QStringList{"Maps"});
    // Editor's row has left the list, so Maps is now the one shown, with the single item it has
    // left.
    EXPECT_EQ(shownItems(result), QStringList{"~/.config/org.example.Maps"});
    // The model has to follow the lists: Maps was row 1 and now carries finder 0, and its size
    // falls to the 5,000 bytes of its settings because the launcher no longer counts.
    ASSERT_EQ(feature()->categoryInfo.size(), 1);
    EXPECT_EQ(feature()->categoryInfo.first().finder, 0);
    EXPECT_EQ(feature()->categoryInfo.first().size, 5'000);
    EXPECT_TRUE(result->cleanProgressIndicator->isHidden());
    EXPECT_TRUE(result->cleanBtn->isEnabled());
    EXPECT_TRUE(result->categoryTableView->isEnabled());

    // Back to the scan page, which still offers "View".
    result->backBtn->click();
    settle();
    EXPECT_EQ(selectedTab(), 9);
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "View");
    // The bar that made room for the lists has to return with the scan page.
    EXPECT_FALSE(topBar->isHidden());
}

// Without the helper, the user's own files still go; what lies outside the
// home stays, and so do the leftovers of an application that stays with it;
// the figure and one message say so.
TEST_F(UninstallerRoad, WithoutTheHelperOnlyTheUsersOwnFilesGo)
{
    installer->result = 1010; // the helper cannot be put in place
    // Nothing creates this path, so no helper answers there, and the failing installer cannot
    // supply one either. What lies outside the home then has no way to go.
    useHelper(home("no-helper.sock"));
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    // Ticks every item of every application, so Maps's launcher and settings are both asked for;
    // that they stay is the clean's decision and not a missing tick.
    result->leftCategoryBtn->click();
    settle();
    EXPECT_EQ(result->leftCategoryBtn->state(), 1);
    const QString maps = root("usr/share/applications/org.example.Maps.desktop");
    const qint64 mapsSize = sizeOf(maps);
    qint64 leaving = 0;
    // Only Editor's three items are added up: the "Cleaned" figure must leave out everything that
    // was ticked but stayed.
    for (const QString &own : {home(".local/share/applications/org.example.Editor.desktop"),
                               home(".config/org.example.Editor"), home(".cache/org.example.Editor")})
        leaving += testsupport::leavingBytes(own);
    ASSERT_TRUE(cleanAndWait(result));
    EXPECT_FALSE(QFileInfo::exists(home(".config/org.example.Editor")));
    EXPECT_TRUE(QFileInfo::exists(home(".config/org.example.Maps"))) << "Maps stays, and its settings with it";
    EXPECT_TRUE(QFileInfo::exists(maps));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(leaving));
    EXPECT_EQ(shownApplications(result), QStringList{"Maps"});
    // Maps keeps its full size, launcher and settings together, since nothing of it was removed.
    EXPECT_EQ(feature()->categoryInfo.first().size, mapsSize + 5'000);
    // The user hears why, once the clean has ended, in one message.
    EXPECT_EQ(dialogTexts.count("Not everything was cleaned"), 1) << dialogTexts.join(" | ").toStdString();
    // dialogTexts was not cleared in this test: entries 0 and 1 are the confirmation's title and
    // text, so the outcome's title is entry 2 and its text entry 3. That order also shows that it
    // came after the confirmation.
    EXPECT_EQ(dialogTexts.value(2), "Not everything was cleaned");
    // Only the first line is pinned, and the line break at its end demands that more text follows
    // it.
    EXPECT_TRUE(dialogTexts.value(3).startsWith("Maps is still installed: its leftovers were kept.\n"))
        << dialogTexts.value(3).toStdString();
}

// The path alone does not make an item the one that was scanned: when something else has taken its
// name, the clean must leave it, say so, and still delete the application's other items.
TEST_F(UninstallerRoad, ALeftoverReplacedSinceTheScanStaysAndIsTold)
{
    installer->result = 1010; // no helper: the user's own files go in process
    useHelper(home("no-helper.sock"));
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    // Ticks Editor before the swap, so the selection is made from what the scan saw.
    clickApplication(result, QStringLiteral("Editor"));
    // Another program's folder now has the leftover's name; the old one is moved aside.
    ASSERT_EQ(std::rename(QFile::encodeName(home(".config/org.example.Editor")).constData(),
                          QFile::encodeName(home(".config/org.example.Editor.moved")).constData()),
              0);
    // The same path as the scanned leftover, but a new folder with 7,000 bytes instead of 12,000.
    makeLeftover(home(".config/org.example.Editor"), 7'000);
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait(result));

    EXPECT_TRUE(QFileInfo::exists(home(".config/org.example.Editor")));
    EXPECT_FALSE(QFileInfo::exists(home(".cache/org.example.Editor")));
    // Looked up by title because the confirmation's two texts come before it in the list.
    const qsizetype title = dialogTexts.indexOf(QStringLiteral("Not everything was cleaned"));
    // indexOf() gives -1 when the message is missing; without this stop, title + 1 would read
    // entry 0, the confirmation's title.
    ASSERT_GE(title, 0) << dialogTexts.join(" | ").toStdString();
    EXPECT_TRUE(dialogTexts.value(title + 1).contains(QLatin1String("1 item(s) changed since the scan")))
        << dialogTexts.join(" | ").toStdString();
    // The folder that stayed still has Editor's name, so the application may not leave the list.
    EXPECT_TRUE(shownApplications(result).contains(QStringLiteral("Editor")));
}

// A program whose folder in the home is a link to another place is not the
// application's own: it is neither offered nor deleted with its launcher.
TEST_F(UninstallerRoad, AProgramReachedThroughALinkIsNeitherOfferedNorDeleted)
{
    installer->result = 1010; // no helper: the user's own files go in process
    useHelper(home("no-helper.sock"));
    // The real program lies outside the home; only the link made below, Apps/Foo, makes it look
    // like a folder of the user's own.
    const QString elsewhere = root("elsewhere/foo-dir/foo");
    testsupport::writeFile(elsewhere, QByteArray(16'000, 'x'));
    testsupport::makeDir(home("Apps"));
    ASSERT_TRUE(QFile::link(root("elsewhere/foo-dir"), home("Apps/Foo")));
    const QString launcher = home(".local/share/applications/foo.desktop");
    // Exec names the program as a path inside the test's tree, so the root's prefix is cut off
    // except for its closing slash, which becomes the leading one. With a root of "/tmp/t/" (7
    // characters), mid(6) turns "/tmp/t/home/u/Apps/Foo/foo" into "/home/u/Apps/Foo/foo".
    testsupport::writeFile(launcher,
                           "[Desktop Entry]\nType=Application\nName=Foo\nExec="
                               + QFile::encodeName(home("Apps/Foo/foo").mid(root().size() - 1)) + "\n");
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    chooseApplication(result, "Foo");
    // Neither the program nor the link's folder is listed, although Exec leads to the program.
    EXPECT_EQ(shownItems(result), QStringList{"~/.local/share/applications/foo.desktop"});
    clickApplication(result, "Foo");
    ASSERT_TRUE(cleanAndWait(result));
    EXPECT_FALSE(QFileInfo::exists(launcher));
    // This also shows that the file is still there, as a missing one would give 0.
    EXPECT_EQ(sizeOf(elsewhere), 16'000);
}

// A launcher the user made for a tool (git's own window), even one named
// after the tool, is no owner of the tool's settings: only the launcher is
// offered, and git's identity, aliases and ignore rules stay.
TEST_F(UninstallerRoad, ALauncherOfAToolOffersOnlyItself)
{
    installer->result = 1010; // no helper: the user's own files go in process
    useHelper(home("no-helper.sock"));
    testsupport::writeFile(root("usr/bin/git"), "#!/bin/sh\n");
    // The package list claims /usr/bin/git but not the launcher written below: the program is a
    // package's, the launcher the user's own.
    testsupport::writeFile(root("var/lib/dpkg/info/git.list"), "/.\n/usr/bin/git\n");
    const QString gitConfig = home(".config/git/config");
    testsupport::writeFile(gitConfig, "[user]\n\tname = Someone\n");
    // Both settings folders are bait: "git" matches the launcher's file name and the program,
    // "git-gui" the command's two words. A match by name alone would offer them.
    testsupport::writeFile(home(".config/git-gui/state"), "geometry");
    const QString launcher = home(".local/share/applications/git.desktop");
    testsupport::writeFile(launcher, "[Desktop Entry]\nType=Application\nName=Git GUI\nExec=/usr/bin/git gui\n");
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    chooseApplication(result, "Git GUI");
    EXPECT_EQ(shownItems(result), QStringList{"~/.local/share/applications/git.desktop"});
    clickApplication(result, "Git GUI");
    ASSERT_TRUE(cleanAndWait(result));
    EXPECT_FALSE(QFileInfo::exists(launcher));
    EXPECT_TRUE(QFileInfo::exists(gitConfig));
    // The launcher was the application's only item, so the whole row goes with it.
    EXPECT_FALSE(shownApplications(result).contains("Git GUI"));
}

// An AppImage in a folder of its own: uninstalling it takes the folder
// too; a file that came into the folder after the scan keeps it, and the
// user hears of the change. Left unticked, the AppImage keeps its folder
// with nothing to tell.
struct AppImageCase {
    // Also the test's name in the suite, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    // Puts notes.txt into the folder after the items are ticked and before the clean.
    bool fileArrivesAfterTheScan;
    // When false, the AppImage's tick is taken off again after the application was ticked whole.
    bool appImageTicked;
};

// GoogleTest finds this overload through the type's namespace and shows the case's name in its
// messages; otherwise it would print the struct's raw bytes.
void PrintTo(const AppImageCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would not do here, since it brings a
// second testing::Test base beside the one the fixture already has.
class UninstallerAppImage : public UninstallerRoad, public ::testing::WithParamInterface<AppImageCase>
{};

// What must remain is worked out from the case's two flags: the AppImage stays when it is not
// ticked, the folder when anything is left in it, and the user is told only when something changed
// after the scan.
TEST_P(UninstallerAppImage, ItsOwnFolderGoesWithItOnceEmpty)
{
    const AppImageCase &c = GetParam();
    installer->result = 1010; // no helper: the user's own files go in process
    useHelper(home("no-helper.sock"));
    const QString folder = home("Applications/NoteMaker");
    const QString appImage = folder + "/NoteMaker.AppImage";
    testsupport::writeFile(appImage, QByteArray(20'000, 'A'));
    // A neighbour one level up: "Applications" holds more than NoteMaker, and neither it nor this
    // file may go.
    testsupport::writeFile(home("Applications/Other.AppImage"), "other");
    const QString launcher = home(".local/share/applications/notemaker.desktop");
    // The path is quoted and followed by the field code %U, so both must be taken off before the
    // program can be found.
    testsupport::writeFile(launcher,
                           "[Desktop Entry]\nType=Application\nName=NoteMaker\nExec=\""
                               + QFile::encodeName(appImage.mid(root().size() - 1)) + "\" %U\n");
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    chooseApplication(result, "NoteMaker");
    // The folder is an item of its own, listed after the file inside it; "Applications" above it
    // is not offered.
    EXPECT_EQ(shownItems(result),
              (QStringList{"~/.local/share/applications/notemaker.desktop",
                           "~/Applications/NoteMaker/NoteMaker.AppImage", "~/Applications/NoteMaker"}));
    clickApplication(result, "NoteMaker");
    // The application's click has ticked everything, so this one takes the tick off.
    if (!c.appImageTicked)
        clickItem(result, "~/Applications/NoteMaker/NoteMaker.AppImage");
    // The folder adds nothing to the figure: it is the launcher plus 20,000 for the AppImage, or
    // the launcher alone when that is not ticked.
    EXPECT_EQ(result->cleanSizeTextField->text(),
              "Selection " + ByteCount::string(sizeOf(launcher) + (c.appImageTicked ? 20'000 : 0)));
    const QString arrived = folder + "/notes.txt";
    if (c.fileArrivesAfterTheScan)
        testsupport::writeFile(arrived, "written since");
    dialogTexts.clear();
    ASSERT_TRUE(cleanAndWait(result));
    // Only the case where both flags leave the folder empty gives false: no file arrived and the
    // AppImage was ticked.
    const bool folderStays = c.fileArrivesAfterTheScan || !c.appImageTicked;
    EXPECT_FALSE(QFileInfo::exists(launcher));
    EXPECT_EQ(QFileInfo::exists(appImage), !c.appImageTicked);
    EXPECT_EQ(QFileInfo::exists(folder), folderStays);
    // True only where the file was written, so a clean that took the new file along with the
    // folder would fail here.
    EXPECT_EQ(QFileInfo::exists(arrived), c.fileArrivesAfterTheScan);
    EXPECT_TRUE(QFileInfo::exists(home("Applications/Other.AppImage")));
    // The application stays listed for as long as its folder does, even though its launcher is
    // gone in every case.
    EXPECT_EQ(shownApplications(result).contains("NoteMaker"), folderStays);
    // A folder kept because of an unticked AppImage is the user's own choice and must not be
    // reported as a change; searching the joined texts finds the words in whichever message they
    // stand.
    const bool told = dialogTexts.join(" | ").contains(QLatin1String("1 item(s) changed since the scan"));
    EXPECT_EQ(told, c.fileArrivesAfterTheScan) << dialogTexts.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, UninstallerAppImage,
                         ::testing::Values(AppImageCase{"AloneInItsFolder", false, true},
                                           AppImageCase{"AFileArrivesAfterTheScan", true, true},
                                           AppImageCase{"AppImageNotTicked", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A package's row shows what dpkg says the package takes.
TEST_F(UninstallerRoad, APackagesRowShowsItsInstalledSize)
{
    // Listing Maps's launcher among a package's files is what turns the application into a
    // package's.
    testsupport::writeFile(root("var/lib/dpkg/info/maps.list"),
                           "/.\n/usr/share/applications/org.example.Maps.desktop\n");
    // dpkg gives Installed-Size in units of 1024 bytes, so 2797 stands for 2,864,128 bytes.
    testsupport::writeFile(root("var/lib/dpkg/status"),
                           "Package: maps\nStatus: install ok installed\nArchitecture: all\nInstalled-Size: 2797\n");
    installer->result = 1010;
    useHelper(home("no-helper.sock"));
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    chooseApplication(result, "Maps");
    // The package's row takes the place of the launcher's path. This has to be an ASSERT because
    // first() below needs a list that is not empty.
    ASSERT_EQ(shownItems(result), (QStringList{"Package maps", "~/.config/org.example.Maps"}));
    const qint64 package = 2797 * 1024;
    // The record of the "Package maps" row, held in a local while its raw pointer is handed to
    // viewForItem().
    const DetailInfoRef record = result->detailOutlineDD->filterDetailsList.first();
    auto *row = qobject_cast<DetailDetailCellView *>(
        result->detailOutlineDD->viewForItem(result->detailOutlineView, record.get()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sizeTextField->text(), ByteCount::string(package));
    // Rows are asked for by number, so the number is looked up by title instead of being assumed.
    const int mapsRow = int(shownApplications(result).indexOf("Maps"));
    auto *application =
        qobject_cast<DetailCategoryCellView *>(result->categoryTableDD->viewFor(result->categoryTableView, mapsRow));
    ASSERT_TRUE(application);
    // The application's figure is the package and the leftover, 2,864,128 + 5,000 = 2,869,128
    // bytes; the launcher's own length is not added, as it belongs to the package.
    EXPECT_EQ(application->sizeTextField->text(), ByteCount::string(package + 5'000));
}

// The road is a chain: a launcher lands in the Trash, the monitor sends a notification, pressing
// its button opens the leftovers window, and that window cleans. The notification centre is
// replaced first, so that the message reaches the test.
TEST_F(UninstallerRoad, TheLeftoversWindowOfATrashedApplication)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    Notifier::setDefaultCenterForTesting(&notifier);
    const QString trash = home(".local/share/Trash/files");
    testsupport::makeDir(trash);
    const QString entry = home(".local/share/applications/org.example.Editor.desktop");
    // What the clean will take off the disk: the entry and both leftovers.
    const qint64 leaving = testsupport::leavingBytes(entry)
        + testsupport::leavingBytes(home(".config/org.example.Editor"))
        + testsupport::leavingBytes(home(".cache/org.example.Editor"));
    {
        // The monitor has to exist before the move so that it can see it, and lives only in this
        // block, so it is gone before the clean takes files out of the same folder.
        FolderEventMonitor monitor(trash);
        ASSERT_EQ(std::rename(QFile::encodeName(entry).constData(),
                              QFile::encodeName(trash + "/org.example.Editor.desktop").constData()),
                  0);
        ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered == 1; }));
        ASSERT_EQ(FolderEventMonitor::newAppList().size(), 1);
        // Stands in for the user pressing the notification's button; this is what opens the
        // window.
        emit notifier.didActivate("New App move to Trash", Notifier::Activation::ActionButtonClicked);
    }
    settle();
    // A QPointer, because the controller is expected to delete itself when its window closes, and
    // the end of the test waits for that.
    QPointer<UninstallerWindowController> controller = UninstallerWindowController::windowController();
    ASSERT_TRUE(controller);
    auto *screen = qobject_cast<UninstallerEjectViewController *>(controller->contentViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(controller->window()->windowTitle(), "Uninstall Software");
    EXPECT_TRUE(screen->backBtn->isHidden());
    EXPECT_EQ(screen->featureTextField->text(), "");
    EXPECT_EQ(shownApplications(screen), QStringList{"Editor"});
    // The launcher is listed where it lies now, in the Trash, while the leftovers are still found
    // at their places in the home.
    EXPECT_EQ(shownItems(screen),
              (QStringList{"~/.local/share/Trash/files/org.example.Editor.desktop", "~/.cache/org.example.Editor",
                           "~/.config/org.example.Editor"}));
    EXPECT_EQ(screen->leftCategorySelectTextField->text(), "Select All");

    // Ticks all items of the shown application. As it is the only one, everything is then ticked
    // and the left-hand button follows.
    screen->rightDetailBtn->click();
    settle();
    EXPECT_EQ(screen->leftCategoryBtn->state(), 1);
    EXPECT_EQ(screen->leftCategorySelectTextField->text(), "Deselect All");
    ASSERT_TRUE(cleanAndWait(screen));
    EXPECT_FALSE(QFileInfo::exists(trash + "/org.example.Editor.desktop"));
    EXPECT_FALSE(QFileInfo::exists(home(".config/org.example.Editor")));
    EXPECT_FALSE(QFileInfo::exists(home(".cache/org.example.Editor")));
    EXPECT_TRUE(QFileInfo::exists(home(".config/org.example.Maps")));
    // The figure was measured before the move; a rename changes the path and not the space the
    // file takes.
    EXPECT_EQ(screen->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(leaving));
    EXPECT_TRUE(controller->categories().isEmpty());
    EXPECT_TRUE(shownApplications(screen).isEmpty());
    // With nothing left the window falls back to its empty state: no current row, the button
    // unticked and its label offering "Select All" again.
    EXPECT_EQ(screen->currentCategoryIndex(), -1);
    EXPECT_EQ(screen->rightDetailBtn->state(), 0);
    EXPECT_EQ(screen->rightDetailSelectTextField->text(), "Select All");

    controller->window()->close();
    // The controller may be deleted some time after close() returns, hence the wait for the
    // pointer to become null.
    EXPECT_TRUE(testsupport::spinUntil([&] { return controller.isNull(); }));
}

// Two leftovers windows clean at once under the same module index: each
// hears the helper's answer to its own request, removes its own files and
// tells its own figure.
TEST_F(UninstallerRoad, TwoLeftoversWindowsCleaningAtOnceEachHearTheirOwnAnswer)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    Notifier::setDefaultCenterForTesting(&notifier);
    const QString trash = home(".local/share/Trash/files");
    testsupport::makeDir(trash);
    makeEntry(home(".local/share/applications/org.example.Notes.desktop"), "Notes");
    makeLeftover(home(".config/org.example.Notes"), 9'000);
    // windows, expected and, further down, screens share one index: 0 is Editor, 1 is Notes.
    QList<QPointer<UninstallerWindowController>> windows;
    QList<qint64> expected;
    {
        FolderEventMonitor monitor(trash);
        // One full round for each application, from the move to the open window, so each
        // notification is answered before the next launcher is moved.
        for (const QString &id : {QStringLiteral("org.example.Editor"), QStringLiteral("org.example.Notes")}) {
            const QString entry = home(".local/share/applications/" + id + ".desktop");
            const QStringList leftovers = id.endsWith("Editor")
                ? QStringList{home(".config/org.example.Editor"), home(".cache/org.example.Editor")}
                : QStringList{home(".config/org.example.Notes")};
            qint64 leaving = testsupport::leavingBytes(entry);
            for (const QString &leftover : leftovers)
                leaving += testsupport::leavingBytes(leftover);
            expected << leaving;
            // The count runs on over both rounds, so each waits for one more than it started with;
            // a fixed 1 would let the second round pass before its notification came.
            const int before = notifier.delivered;
            ASSERT_EQ(std::rename(QFile::encodeName(entry).constData(),
                                  QFile::encodeName(trash + '/' + id + ".desktop").constData()),
                      0);
            ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered == before + 1; }));
            emit notifier.didActivate("New App move to Trash", Notifier::Activation::ActionButtonClicked);
            // Taken in the same round, before the next press opens another window. The list keeps
            // hold of the first one from then on.
            windows << UninstallerWindowController::windowController();
            ASSERT_TRUE(windows.last());
        }
    }
    settle();
    QList<UninstallerEjectViewController *> screens;
    for (const QPointer<UninstallerWindowController> &w : windows) {
        auto *screen = qobject_cast<UninstallerEjectViewController *>(w->contentViewController());
        ASSERT_TRUE(screen);
        ASSERT_EQ(shownApplications(screen).size(), 1);
        // Each window holds a single application, so "select all" ticks exactly that application's
        // items.
        screen->leftCategoryBtn->click();
        screens << screen;
    }
    settle();
    // The second clean is started without waiting for the first, so that both are under way
    // together.
    for (UninstallerEjectViewController *screen : screens)
        screen->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !screens[0]->isCleaning() && !screens[1]->isCleaning(); }));
    settle();
    for (int i = 0; i < 2; ++i) {
        // The two figures come from different leftovers, 42,000 bytes against 9,000, so an answer
        // that reached the wrong window would show here.
        EXPECT_EQ(screens[i]->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(expected[i])) << i;
        EXPECT_TRUE(windows[i]->categories().isEmpty()) << i;
    }
    for (const QString &gone :
         {home(".config/org.example.Editor"), home(".cache/org.example.Editor"), home(".config/org.example.Notes"),
          trash + "/org.example.Editor.desktop", trash + "/org.example.Notes.desktop"})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // The windows were never closed, so they are deleted here, before TearDown() takes the client
    // and the temporary folders away. A pointer that is already null does no harm to delete.
    for (const QPointer<UninstallerWindowController> &w : windows)
        delete w.data();
}

// An application a package installed is removed by PackageKit (a stand-in
// on a private bus, which takes the package out of the tree's dpkg lists as
// dpkg would); its launcher, the package's file, is never deleted by us.
// Its leftovers go only once the package is gone: when PackageKit is
// missing or fails, the application stays whole, and the one outcome says
// which package to remove and that its leftovers were kept.
struct PackageCase {
    const char *name;
    bool packagekit;
    QStringList fail;
    QStringList removed;
    QStringList applicationsAfter;
    QStringList told; // lines of the one outcome
};

void PrintTo(const PackageCase &c, std::ostream *os)
{
    *os << c.name;
}

class UninstallerPackages : public UninstallerRoad, public ::testing::WithParamInterface<PackageCase>
{
protected:
    void TearDown() override
    {
        AppRemoval::setBusForTesting({});
        UninstallerRoad::TearDown();
    }
};

// The same clicks in each case; only the state of PackageKit differs. Launcher and leftovers must
// share one fate: both gone when the package was removed, both there when it was not.
TEST_P(UninstallerPackages, PackagedApplicationGoesThroughItsInstaller)
{
    const PackageCase &c = GetParam();
    testsupport::MockPackageKit packagekit;
    QString why;
    if (c.packagekit) {
        // A machine where the private bus cannot be started skips the case with the reason, since
        // that says nothing about the uninstaller.
        if (!packagekit.start({QStringLiteral("maps")}, c.fail, &why, root()))
            GTEST_SKIP() << why.toStdString();
        AppRemoval::setBusForTesting(packagekit.address());
    } else {
        // An address where no bus exists, set explicitly so that the result does not depend on
        // whether the machine running the test has PackageKit.
        AppRemoval::setBusForTesting(QStringLiteral("unix:path=") + home("no-bus"));
    }
    const QString maps = root("usr/share/applications/org.example.Maps.desktop");
    testsupport::writeFile(root("var/lib/dpkg/info/maps.list"),
                           "/.\n/usr/share/applications/org.example.Maps.desktop\n");
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    chooseApplication(result, "Maps");
    EXPECT_EQ(shownItems(result), (QStringList{"Package maps", "~/.config/org.example.Maps"}));
    clickApplication(result, "Maps");
    dialogTexts.clear();
    ASSERT_TRUE(cleanAndWait(result));
    const bool removed = !c.removed.isEmpty();
    EXPECT_EQ(QFileInfo::exists(maps), !removed) << "only the package manager takes the package's own file";
    EXPECT_EQ(QFileInfo::exists(home(".config/org.example.Maps")), !removed);
    // Editor was not ticked, so it must outlast the clean in each case.
    EXPECT_TRUE(QFileInfo::exists(home(".config/org.example.Editor")));
    if (c.packagekit) {
        EXPECT_EQ(packagekit.removed(), c.removed);
    }
    EXPECT_EQ(shownApplications(result), c.applicationsAfter);
    if (removed) {
        chooseApplication(result, "Editor");
    } else {
        chooseApplication(result, "Maps");
        // After a failed removal both rows are still offered, so the user can try again.
        EXPECT_EQ(shownItems(result), (QStringList{"Package maps", "~/.config/org.example.Maps"}));
    }
    const qsizetype title = dialogTexts.indexOf(QStringLiteral("Not everything was cleaned"));
    EXPECT_EQ(dialogTexts.count(QStringLiteral("Not everything was cleaned")), c.told.isEmpty() ? 0 : 1)
        << dialogTexts.join(" | ").toStdString();
    // title is -1 when nothing was to be told, so it is used only inside this branch.
    if (!c.told.isEmpty()) {
        ASSERT_GE(title, 0) << dialogTexts.join(" | ").toStdString();
        // The whole text is compared: the lines must come in this order, with nothing added.
        EXPECT_EQ(dialogTexts.value(title + 1), c.told.join(QLatin1Char('\n')));
    }
}

// The two cases without a removal end in the same line about the leftovers and differ in the
// first: one names the package for the user to remove, the other gives the failure.
INSTANTIATE_TEST_SUITE_P(
    Installers, UninstallerPackages,
    ::testing::Values(PackageCase{"ThroughPackageKit", true, {}, {"maps"}, {"Editor"}, {}},
                      PackageCase{"WithoutPackageKit",
                                  false,
                                  {},
                                  {},
                                  {"Editor", "Maps"},
                                  {"Remove the package \"maps\" with the system's package manager.",
                                   "Maps is still installed: its leftovers were kept."}},
                      PackageCase{"RemovalFails",
                                  true,
                                  {"maps"},
                                  {},
                                  {"Editor", "Maps"},
                                  {"cannot remove maps", "Maps is still installed: its leftovers were kept."}}),
    [](const auto &info) { return std::string(info.param.name); });

// One package with two launchers ("BleachBit" and its "as root" one) is
// one thing to remove: found, selected, removed and cleaned once, and both
// launchers leave the lists with it whichever of them was ticked.
struct TickedCase {
    const char *name;
    // The titles to click, in order. The result must be the same for one launcher as for both.
    QStringList ticked;
};

void PrintTo(const TickedCase &c, std::ostream *os)
{
    *os << c.name;
}

class OnePackageTwoLaunchers : public UninstallerRoad, public ::testing::WithParamInterface<TickedCase>
{
protected:
    void TearDown() override
    {
        AppRemoval::setBusForTesting({});
        UninstallerRoad::TearDown();
    }
};

// Each figure on the way must hold the package once: the scan's total, the selection after each
// tick, the cleaned amount and what is left at the end.
TEST_P(OnePackageTwoLaunchers, APackageIsCountedAndRemovedOnce)
{
    const QStringList &ticked = GetParam().ticked;
    testsupport::MockPackageKit packagekit;
    QString why;
    if (!packagekit.start({QStringLiteral("bleachbit")}, {}, &why, root()))
        GTEST_SKIP() << why.toStdString();
    AppRemoval::setBusForTesting(packagekit.address());
    // Both launchers stand in one package's list, which is what ties them together; their names
    // and files differ.
    testsupport::writeFile(root("var/lib/dpkg/info/bleachbit.list"),
                           "/.\n/usr/share/applications/org.bleachbit.BleachBit.desktop\n"
                           "/usr/share/applications/bleachbit-root.desktop\n");
    testsupport::writeFile(root("var/lib/dpkg/status"),
                           "Package: bleachbit\nStatus: install ok installed\nArchitecture: all\n"
                           "Installed-Size: 2797\n");
    makeEntry(root("usr/share/applications/org.bleachbit.BleachBit.desktop"), "BleachBit");
    makeEntry(root("usr/share/applications/bleachbit-root.desktop"), "BleachBit (as root)");
    const qint64 package = 2797 * 1024;
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    openUninstaller();
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(scanToCompletion());
    // The package enters the total once with 2,864,128 bytes, and the lengths of its two launcher
    // files are not added to it.
    const qint64 found = sizeOf(home(".local/share/applications/org.example.Editor.desktop")) + 12'000 + 30'000
        + sizeOf(root("usr/share/applications/org.example.Maps.desktop")) + 5'000 + package;
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), ByteCount::string(found));

    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    // Each launcher's row shows what removing it takes: the package.
    chooseApplication(result, "BleachBit (as root)");
    EXPECT_EQ(shownItems(result), QStringList{"Package bleachbit"});
    // Checked after every tick: with the second launcher ticked too, the selection must stay at
    // 2,864,128 bytes and not double to 5,728,256.
    for (const QString &title : ticked) {
        clickApplication(result, title);
        EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(package)) << title.toStdString();
    }

    ASSERT_TRUE(cleanAndWait(result));
    // Comparing the whole list also catches a second request for the same package.
    EXPECT_EQ(packagekit.removed(), QStringList{"bleachbit"});
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(package));
    // Both launchers have left the list, even in the case where only one of them was ticked.
    EXPECT_EQ(shownApplications(result), (QStringList{"Editor", "Maps"}));

    // Back on the scan page, the figure is what is left to remove.
    result->backBtn->click();
    settle();
    page->setView();
    // What remains is Editor and Maps with their leftovers, so the package is taken off the figure
    // once as well.
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), ByteCount::string(found - package));
}

INSTANTIATE_TEST_SUITE_P(Ticked, OnePackageTwoLaunchers,
                         ::testing::Values(TickedCase{"Both", {"BleachBit", "BleachBit (as root)"}},
                                           TickedCase{"OneOfThem", {"BleachBit (as root)"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every edition numbers its toolkit its own way; in each the uninstaller
// opened from the toolkit scans and lists the menu's applications by name.
struct EditionCase {
    const char *fileName;
    const char *company;
    // The number the edition's registry is expected to give the uninstaller.
    qint64 finder;
};

void PrintTo(const EditionCase &c, std::ostream *os)
{
    *os << c.fileName;
}

// Built on the plain screen fixture, without a client or helper, because these tests scan and list
// but never clean.
class UninstallerEditions : public UninstallerScreenTest, public ::testing::WithParamInterface<EditionCase>
{
protected:
    void SetUp() override
    {
        UninstallerScreenTest::SetUp();
        // The edition is set on the environment the base has just made. The registry is reset
        // after it, so that it is built for this edition and not kept from an earlier one.
        env->bundle.setEdition(QLatin1String(GetParam().fileName), QLatin1String(GetParam().company));
        Modules::resetForTesting();
        makeEntry(home(".local/share/applications/org.example.Editor.desktop"), "Editor");
        makeLeftover(home(".config/org.example.Editor"), 12'000);
        makeEntry(root("usr/share/applications/org.example.Maps.desktop"), "Maps");
        // Not in an application folder: no application.
        makeEntry(home("Downloads/game-1.0/dpkg.desktop"), "dpkg");
    }
    void TearDown() override
    {
        UninstallerScreenTest::TearDown();
        // Drops this edition's registry again, so that the next test in the process does not
        // inherit its numbers.
        Modules::resetForTesting();
    }
};

TEST_P(UninstallerEditions, ScanFromTheToolkitListsTheMenusApplications)
{
    openUninstaller();
    ASSERT_TRUE(feature());
    EXPECT_EQ(feature()->finder, GetParam().finder) << "the edition's own registry";
    ASSERT_TRUE(scanPage());
    EXPECT_TRUE(scanPage()->canScan());
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    // The "dpkg" entry in Downloads must be missing: a launcher file counts only where the menu
    // looks for applications.
    EXPECT_EQ(shownApplications(result), (QStringList{"Editor", "Maps"}));
    // Editor is shown without a click, being the first by name.
    EXPECT_EQ(shownItems(result),
              (QStringList{"~/.local/share/applications/org.example.Editor.desktop", "~/.config/org.example.Editor"}));
}

// The file name also serves as the test's name, so each edition may appear only once here.
INSTANTIATE_TEST_SUITE_P(Registries, UninstallerEditions,
                         ::testing::Values(EditionCase{"ZentidyPro", "quorvex", 8}, EditionCase{"Zentidy", "moraxi", 4},
                                           EditionCase{"Sweepdale", "kestrove", 4},
                                           EditionCase{"SweepdaleVorn", "ombrith", 4}),
                         [](const auto &info) { return std::string(info.param.fileName); });

} // namespace
