// The NTFS tool's screens in a real toolkit window on a fake machine: the
// mount table, the device nodes and the volumes live under the helper's
// temporary root, and the real helper runs the remount and the copy with
// fake ntfs-3g, umount and rsync commands there. Nothing is mounted for real.
#include "ToolKitTestEnvironment.h"

#include "engines/ntfs/USBServices.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/ntfs/NTFSScenes.h"
#include "ui/ntfs/USBDetailLists.h"
#include "ui/ntfs/USBDetailViewController.h"
#include "ui/ntfs/USBOverViewViewController.h"
#include "ui/ntfs/USBViewController.h"
#include "ui/shell/WindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Runs the NTFS tool's window against a helper process whose mount table, devices and commands are
// fakes below a temporary root. A test opens the window, goes from the overview (tab 0) to the
// disk page (tab 14), drops a file and presses the write button; the helper then remounts the
// volume and copies, and the page is checked once its button is enabled again. The fake commands
// log their arguments, which shows what the helper was asked to do and whether it was asked at
// all. Parameterised suites cover the landing check, the refusals and the unmount answers. Tests
// that remount need real device nodes and are skipped where these cannot be made.
void pumpScreens()
{
    // Handling one event may queue others, such as layout after a page change, so a single pass
    // could leave the window half updated.
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// Keeps the order of the list, so comparing the result also checks how the page sorts its files.
QStringList titles(const QList<DetailInfoRef> &files)
{
    QStringList result;
    for (const DetailInfoRef &f : files)
        result << f->title;
    return result;
}

// Application and helper share one temporary root here, and that agreement is what makes the
// page's volumes match the ones the helper remounts. The base set-up offers two volumes and a file
// to drop; FUSE is left out, so a test chooses whether the tool counts as installed.
class NTFSScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A helper that does not start ends the set-up here, and the test body is then not run.
        ASSERT_TRUE(helper.start());
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        // The application reads the same machine the helper works on.
        paths = std::make_unique<Paths>(Paths::forRoot(root(), Paths::Table::Linux, QStringLiteral("tester")));
        // Only a pointer is handed over, so the paths object has to stay alive until TearDown
        // withdraws it.
        Paths::setCurrentForTesting(paths.get());
        installer = std::make_shared<clienttest::FakeInstaller>();
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), installer, printed);
        c.timeLimit = std::chrono::milliseconds(5000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
        USBDetailViewController::setWatchIntervalForTesting(200);
        // Leaving the page unmounts through the disk service: never the machine's in a test.
        USBServices::setUnmounterForTesting(
            [](const QString &, const QString &, USBServices::Done done) { done(false); });
        registerNTFSScenes();
        for (const char *name : {"umount", "mount"})
            helpertest::writeScript(helper.program(QLatin1String(name)), helper.runLog(QLatin1String(name)));
        // The fake ntfs-3g "mounts" the device it is given at the mount point by adding its line.
        helpertest::writeScript(
            helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")),
            QStringLiteral("printf '120 22 8:33 / %1 rw - fuseblk %2 rw\\n' >> '%3'")
                .arg(helper.ntfsMountPoint(), root() + QStringLiteral("/dev/sdz1"), helper.mountInfo()));
        // The helper calls rsync with -v, --progress, --, the source and the target, which makes
        // the source $4 and the target $5. The success line is printed only if cp worked.
        helpertest::writeScript(helper.program(QStringLiteral("rsync")), helper.runLog(QStringLiteral("rsync")),
                                QStringLiteral("cp \"$4\" \"$5\"/ && echo 'sent 100%'"));
        // The folder has to exist before the nodes are made in it.
        testsupport::makeDir(root() + QStringLiteral("/dev"));
        // Making block devices takes privileges that a test run may lack. Both must succeed;
        // otherwise the flag stays false and the tests that remount skip themselves.
        devicesMade = makeDevice(QStringLiteral("sdz1"), 77) && makeDevice(QStringLiteral("sdy1"), 78);
        writeVolumes();
        testsupport::writeFile(volume(QStringLiteral("DATA")) + QStringLiteral("/old.txt"), "old");
        // Written in the order b, a, while the page is expected to list a.txt before b.txt, so the
        // listing cannot just follow the order of creation.
        testsupport::writeFile(volume(QStringLiteral("OTHER")) + QStringLiteral("/b.txt"), "b");
        testsupport::writeFile(volume(QStringLiteral("OTHER")) + QStringLiteral("/a.txt"), "a");
        // Lies outside both volumes, so its appearance at the mount point can only come from a
        // copy.
        source = helper.folder() + QStringLiteral("/report.txt");
        testsupport::writeFile(source, "the report\n");
    }

    void TearDown() override
    {
        window = nullptr;
        // Goes first: closing the window leaves the disk page, and leaving asks for an unmount.
        // The fake unmounter, the helper client and the rooted paths must still be in place at
        // that moment.
        env.reset();
        USBServices::setUnmounterForTesting({});
        XPCUtil::setMainForTesting(nullptr);
        Paths::setCurrentForTesting(nullptr);
    }

    QString root() const { return helper.root(); }
    // The user folder has to match the name "tester" given to Paths in the set-up.
    QString volume(const QString &name) const { return root() + QStringLiteral("/media/tester/") + name; }

    // Returns false without the needed privilege, and also when a node of that name is already
    // there, since mknod does not replace a file.
    bool makeDevice(const QString &name, int minor)
    {
        const QString path = root() + QStringLiteral("/dev/") + name;
        return ::mknod(path.toUtf8().constData(), S_IFBLK | 0600, makedev(240, minor)) == 0;
    }

    // Two NTFS partitions, named in the table as the helper sees them.
    void writeVolumes(bool any = true)
    {
        // The lines follow the kernel's mountinfo layout: mount id, parent id, device numbers,
        // root, mount point and options, then after the dash the file system type, the source and
        // its options. The ext4 root line stays in either case, so "no volumes" means a table
        // without NTFS and not an empty one.
        QByteArray table = "22 1 8:1 / / rw - ext4 /dev/vda1 rw\n";
        if (any) {
            // The source carries the temporary root in front, as in root/dev/sdz1, so that it
            // names the node made by makeDevice.
            table += "90 22 8:17 / " + volume(QStringLiteral("DATA")).toUtf8() + " rw - ntfs3 " + root().toUtf8()
                + "/dev/sdz1 rw\n";
            table += "91 22 8:18 / " + volume(QStringLiteral("OTHER")).toUtf8() + " rw - ntfs3 " + root().toUtf8()
                + "/dev/sdy1 rw\n";
        }
        // Replaces the table from an earlier call; a test can therefore take the volumes away
        // after the set-up and bring them back later.
        testsupport::writeFile(helper.mountInfo(), table);
        testsupport::makeDir(helper.ntfsMountPoint());
    }

    // An empty ordinary file is enough, because the overview's check is met by the file being
    // there.
    void installComponents()
    {
        // The fake ntfs-3g is already in place; the FUSE device is all that is missing.
        testsupport::writeFile(root() + QStringLiteral("/dev/fuse"), "");
    }

    // Call it after the mount table is in the state the test wants. It fills the four window
    // pointers, which the other helper methods use without checking them.
    void openWindow()
    {
        window = env->openWindow(toolkittest::ToolKitEnvironment::tool(QStringLiteral("NTFS")));
        tabs = toolkittest::ToolKitEnvironment::tabsOf(window);
        pumpScreens();
        // The cast gives null if the tab holds a different class, which the ASSERT below turns
        // into a clear failure.
        overview = qobject_cast<USBOverViewViewController *>(tabs->childViewController(0));
        page = qobject_cast<USBDetailViewController *>(tabs->childViewController(14));
        ASSERT_TRUE(overview && page);
    }

    // FUSE goes in before the click, because the overview looks for the components at that moment
    // and would otherwise show its "Fail" dialog and stay on tab 0.
    void openDiskPage()
    {
        installComponents();
        openWindow();
        overview->viewFileBtn->click();
        pumpScreens();
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 14);
    }

    // Tests compare this whole list with the titles they expect, so an extra dialog fails them
    // just as a missing one does.
    QStringList dialogTitles() const
    {
        QStringList result;
        for (const auto &d : env->dialogs)
            result << d.title;
        return result;
    }

    // Calls the table's selection handler directly instead of sending a mouse event, then lets the
    // file list catch up.
    void clickDisk(int row)
    {
        page->categoryTableDD->shouldSelectRow(page->categoryTableView, row);
        pumpScreens();
    }

    // The file list's data object may not exist yet, for instance when no volume was listed; that
    // counts as no files.
    QStringList shownFiles() const
    {
        return page->detailOutlineDD ? titles(page->detailOutlineDD->filterDetailsList) : QStringList();
    }

    // The write button is disabled for as long as a write runs, so its return marks the end, good
    // or bad. Events are pumped inside the condition, as the helper's answers could not reach the
    // page otherwise. Call it only after a click that disabled the button, or it returns true at
    // once.
    bool waitIdle()
    {
        return testsupport::spinUntil([&]() -> bool {
            QApplication::processEvents();
            return page->addBtn->isEnabled();
        });
    }

    // Declared first and so destroyed last: the window, the paths and the client set up from it
    // are gone before the helper is.
    helpertest::HelperProcess helper;
    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    std::unique_ptr<Paths> paths;
    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    // These four point into the window that env opened and own nothing. They are of no use once
    // env has been reset.
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    USBOverViewViewController *overview = nullptr;
    USBDetailViewController *page = nullptr;
    bool devicesMade = false;
    QString source;
    // Filled by the unmount tests as "device@path". It lives in the fixture because the last
    // request comes from TearDown, after the test body's own variables are gone.
    QStringList unmountAsked;
};

// The files are given as paths on the machine and are created below the temporary root; slides
// tells whether the overview should then move on to the disk page.
struct InstallCase {
    const char *name;
    QStringList files;
    bool slides;
};

// Found by GoogleTest when it prints a parameter, so a failure shows the case's name instead of a
// dump of its bytes.
void PrintTo(const InstallCase &c, std::ostream *os)
{
    *os << c.name;
}

class NTFSLanding : public NTFSScreens, public ::testing::WithParamInterface<InstallCase>
{};

TEST_P(NTFSLanding, WriteSlidesOnOnlyWithNtfs3gAndFuse)
{
    // The set-up has already put a fake ntfs-3g in place. Without removing it, the cases that lack
    // ntfs-3g would find one.
    QFile::remove(helper.program(QStringLiteral("ntfs-3g")));
    openWindow();
    // Added only after the window is open, which shows that the check is made on the click and not
    // when the window is built.
    for (const QString &file : GetParam().files)
        testsupport::writeFile(root() + file, "");
    // Gives the edition a guide address to open; the last check of the refused cases compares with
    // it.
    env->writeSettings({{QStringLiteral("quorvexntfs-guide_link"), QStringLiteral("https://guide.example/ntfs")}});
    overview->viewFileBtn->click();
    pumpScreens();
    if (GetParam().slides) {
        EXPECT_EQ(tabs->selectedTabViewItemIndex(), 14);
        EXPECT_TRUE(env->dialogs.isEmpty());
        return;
    }
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 0);
    // Stops here if there is no dialog, as the lines below read the first one.
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Fail"));
    EXPECT_EQ(env->dialogs[0].buttons, (QStringList{QStringLiteral("Guide"), QStringLiteral("OK")}));
    // The test's answer is the first button: the edition's guide page opens.
    EXPECT_EQ(env->opened, QList<QUrl>{QUrl(QStringLiteral("https://guide.example/ntfs"))});
}

// All four combinations of the two components, of which only the one with both may slide on. The
// case names double as test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Machines, NTFSLanding,
    ::testing::Values(InstallCase{"NothingInstalled", {}, false},
                      InstallCase{"FuseWithoutNtfs3g", {QStringLiteral("/dev/fuse")}, false},
                      InstallCase{"Ntfs3gWithoutFuse", {QStringLiteral("/usr/bin/ntfs-3g")}, false},
                      InstallCase{"Both", {QStringLiteral("/usr/bin/ntfs-3g"), QStringLiteral("/dev/fuse")}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NTFSScreens, DiskPageListsTheVolumesAndFollowsAClick)
{
    openDiskPage();
    QStringList names;
    for (const USBModelsRef &disk : page->usbCategory)
        names << disk->name + QLatin1Char(':') + disk->diskId;
    // DATA comes first although sdy1 would sort before sdz1, so the order is not that of the
    // device names. The id is the last part of the mount source, without its folder.
    EXPECT_EQ(names, (QStringList{QStringLiteral("DATA:sdz1"), QStringLiteral("OTHER:sdy1")}));
    // The first volume is selected without a click, and its files are already on show.
    EXPECT_EQ(page->currentCategoryIndex(), 0);
    EXPECT_EQ(shownFiles(), QStringList{QStringLiteral("old.txt")});
    clickDisk(1);
    EXPECT_EQ(page->currentCategoryIndex(), 1);
    EXPECT_EQ(shownFiles(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // "File Name" is the label's resting text: choosing a disk must not look like choosing a file.
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("File Name"));
}

// One refused step: whether volumes exist, what is dropped, which button is pressed, and the one
// dialog title expected. An empty action means that the drop itself must be refused.
struct RefusalCase {
    const char *name;
    bool volumes;
    const char *drop; // "" none, "file" or "folder"
    const char *action;
    const char *message;
};

// Gives failures the case's name, as for the landing cases.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class NTFSRefusal : public NTFSScreens, public ::testing::WithParamInterface<RefusalCase>
{};

TEST_P(NTFSRefusal, ShowsItsTextAndSendsNothing)
{
    // Has to come before the page opens, because the page takes its volumes from the table when it
    // is shown.
    writeVolumes(GetParam().volumes);
    openDiskPage();
    const QString drop = QString::fromUtf8(GetParam().drop);
    // An empty drop passes through both branches, leaving the page with no file chosen.
    if (drop == QLatin1String("file"))
        page->processURL({QUrl::fromLocalFile(source)});
    else if (drop == QLatin1String("folder"))
        page->processURL({QUrl::fromLocalFile(helper.folder())});
    const QString action = QString::fromUtf8(GetParam().action);
    if (action == QLatin1String("write"))
        page->addBtn->click();
    else if (action == QLatin1String("delete"))
        page->cleanBtn->click();
    else if (action == QLatin1String("check"))
        page->rightDetailCtion(new CheckBtn(page));
    else if (action == QLatin1String("unmount"))
        page->unmountBtn->click();
    pumpScreens();
    EXPECT_EQ(dialogTitles(), QStringList{QString::fromUtf8(GetParam().message)});
    // The button would be disabled if a write had begun, so this shows that the refusal came
    // first.
    EXPECT_TRUE(page->addBtn->isEnabled());
    // The fake writes its log when it is run. No log file means that the helper was never brought
    // to a remount.
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))));
}

// NoVolumeWrite drops a file so that the missing volume is the only ground for refusal; NoFile is
// the reverse, with volumes but nothing dropped. The last two cases have volumes too, but no
// remount has happened yet, and checking and deleting work only on a remounted disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, NTFSRefusal,
    ::testing::Values(RefusalCase{"NoVolumeWrite", false, "file", "write", "No NTFS volume is connected."},
                      RefusalCase{"NoVolumeCheck", false, "", "check", "No NTFS volume is connected."},
                      RefusalCase{"NoVolumeDelete", false, "", "delete", "No NTFS volume is connected."},
                      RefusalCase{"NoVolumeUnmount", false, "", "unmount", "No NTFS volume is connected."},
                      RefusalCase{"NoFile", true, "", "write", "Please Add Files"},
                      RefusalCase{"Folder", true, "folder", "", "Can't choose this file!"},
                      RefusalCase{"CheckBeforeRemount", true, "", "check", "Can't Select Files"},
                      RefusalCase{"DeleteBeforeRemount", true, "", "delete", "Can't Select File"}),
    [](const auto &info) { return std::string(info.param.name); });

// Without any NTFS volume the page says so where its lists would be.
TEST_F(NTFSScreens, WithoutAVolumeThePageSaysNoneIsConnected)
{
    writeVolumes(false);
    openDiskPage();
    EXPECT_TRUE(page->usbCategory.isEmpty());
    ASSERT_TRUE(page->noVolumeLabel);
    // isVisibleTo asks whether the label would show if the page did, so the answer does not depend
    // on the window really being on screen.
    EXPECT_TRUE(page->noVolumeLabel->isVisibleTo(page));
    EXPECT_EQ(page->noVolumeLabel->text(), QStringLiteral("No NTFS volume is connected."));
    // Half the wanted width leaves room for text wrapped over two lines, yet catches a label
    // squeezed to almost nothing.
    EXPECT_GE(page->noVolumeLabel->width(), page->noVolumeLabel->sizeHint().width() / 2);

    // A volume plugged in meanwhile is listed the next time the page is shown.
    writeVolumes(true);
    // Stands for showing the page again: the table is read anew, and the label has to give way to
    // the lists.
    page->initData();
    pumpScreens();
    EXPECT_FALSE(page->noVolumeLabel->isVisibleTo(page));
    EXPECT_EQ(page->usbCategory.size(), 2);
}

// The removable-volume window is reached from the disk page, once however
// often its button is pressed, and lists the volumes the page's machine has.
TEST_F(NTFSScreens, TheDiskPageOpensTheRemovableVolumeWindow)
{
    openDiskPage();
    ASSERT_TRUE(page->volumesBtn);
    EXPECT_TRUE(page->volumesBtn->isVisibleTo(page));
    EXPECT_EQ(page->volumesBtn->text(), QStringLiteral("Removable Volumes"));
    page->volumesBtn->click();
    pumpScreens();
    // Kept for the comparison further down, where a second press must return this same object.
    WindowController *volumes = page->volumesWindow();
    ASSERT_TRUE(volumes);
    ASSERT_TRUE(volumes->window());
    EXPECT_TRUE(volumes->window()->isVisible());
    auto *screen = qobject_cast<USBViewController *>(volumes->contentViewController());
    ASSERT_TRUE(screen);
    // The list, or the line that says no volume is there to list.
    EXPECT_NE(screen->writeTableView->isVisible(), screen->emptyTextField->isVisible());

    // Hidden rather than destroyed, as when a user closes the window and asks for it again.
    volumes->window()->hide();
    page->volumesBtn->click();
    pumpScreens();
    EXPECT_EQ(page->volumesWindow(), volumes) << "the window already made is shown again";
    EXPECT_TRUE(volumes->window()->isVisible());
}

// A chosen file's long path keeps both its ends and shows where it was cut.
TEST_F(NTFSScreens, ALongPathIsCutInTheMiddleWithAnEllipsis)
{
    openDiskPage();
    const QString deep = helper.folder()
        + QStringLiteral("/a-rather-long-folder-name/and-another-long-one/"
                         "and-yet-one-more-folder/holiday-report-final.txt");
    testsupport::writeFile(deep, "report\n");
    page->processURL({QUrl::fromLocalFile(deep)});
    pumpScreens();
    const QString shown = page->dropPathLabel->text();
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("final.txt"))) << shown.toStdString();
    // section(…, 0, 0) takes the text before the ellipsis. A label like "/tmp/a-ra…final.txt"
    // would give "/tmp/a-ra", which must be the true beginning of the path.
    EXPECT_TRUE(deep.startsWith(shown.section(QChar(0x2026), 0, 0))) << shown.toStdString();
    // Measured with the label's own font: the shortened text has to fit the space it has, or it
    // would be clipped a second time.
    EXPECT_LE(QFontMetrics(page->dropPathLabel->font()).horizontalAdvance(shown), page->dropPathLabel->width());
    // The part that was cut out stays reachable through the tool tip.
    EXPECT_EQ(page->dropPathLabel->toolTip(), QFileInfo(deep).absoluteFilePath());
}

// The full path of a write: drop, click, unmount of the desktop's volume, ntfs-3g at the helper's
// mount point, rsync, then the page's lists. The logs of the fake commands are checked for the
// exact arguments in their exact order.
TEST_F(NTFSScreens, WriteRemountsCopiesAndListsTheFileOnTheChosenDevice)
{
    if (!devicesMade)
        GTEST_SKIP() << "device nodes cannot be made here";
    openDiskPage();
    page->processURL({QUrl::fromLocalFile(source)});
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("report.txt"));
    page->addBtn->click();
    // The click disables the button before it returns, which is what lets waitIdle below tell a
    // running write from one not yet begun.
    EXPECT_FALSE(page->addBtn->isEnabled());
    // Another row chosen while the remount runs: the write stays with the first device.
    clickDisk(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTitles().join(QLatin1Char(',')).toStdString();
    // The "--" ends the options, so a volume path beginning with a dash could not be read as one.
    EXPECT_EQ(helpertest::readLines(helper.runLog(QStringLiteral("umount"))),
              (QStringList{QStringLiteral("--"), volume(QStringLiteral("DATA"))}));
    // The remounted volume is the asking user's alone.
    const passwd *account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // The user id is the test's own, and the group is the one in that account's passwd entry. A
    // umask of 077 takes every right from group and others: 0777 becomes 0700.
    EXPECT_EQ(
        helpertest::readLines(helper.runLog(QStringLiteral("ntfs-3g"))),
        (QStringList{root() + QStringLiteral("/dev/sdz1"), helper.ntfsMountPoint(),
                     QStringLiteral("-oallow_other,uid=%1,gid=%2,umask=077").arg(::getuid()).arg(account->pw_gid)}));
    // These five positions are what the fake's $4 and $5 rely on; changing the helper's options
    // means changing the script in the set-up too.
    EXPECT_EQ(helpertest::readLines(helper.runLog(QStringLiteral("rsync"))),
              (QStringList{QStringLiteral("-v"), QStringLiteral("--progress"), QStringLiteral("--"), source,
                           helper.ntfsMountPoint()}));
    EXPECT_TRUE(QFile::exists(helper.ntfsMountPoint() + QStringLiteral("/report.txt")));
    EXPECT_TRUE(page->hadReset);
    // The page remembers the remounted disk by its id, and not by the row selected, which by now
    // is the other one.
    EXPECT_EQ(page->remountedDisk, QStringLiteral("sdz1"));
    // Nothing is really mounted, so the mount point is a plain folder holding just the copy. That
    // is why old.txt, which lies in the DATA folder, is missing from the list here.
    EXPECT_EQ(titles(page->usbCategory[0]->files), QStringList{QStringLiteral("report.txt")});
    // The row clicked during the remount keeps its own files; the finished write must not refresh
    // whichever row is current.
    EXPECT_EQ(titles(page->usbCategory[1]->files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("File Name"));
    // A finished write forgets the dropped file, so a second click cannot send it again by
    // accident.
    EXPECT_FALSE(page->currentSelectURL);
    // On the other row nothing can be written while the first is remounted.
    page->processURL({QUrl::fromLocalFile(source)});
    // Row 1 is still the current one while sdz1 holds the mount point, hence the refusal.
    page->addBtn->click();
    EXPECT_EQ(dialogTitles(), QStringList{QStringLiteral("Can't Add file to this disk")});
}

// The fake prints a full percentage but exits with 23. The outcome has to follow the exit status,
// since any text could appear in the output, a file's name included.
TEST_F(NTFSScreens, ACopyRsyncRefusesEndsInError)
{
    if (!devicesMade)
        GTEST_SKIP() << "device nodes cannot be made here";
    // "100%" in the output no longer passes for success.
    helpertest::writeScript(helper.program(QStringLiteral("rsync")), helper.runLog(QStringLiteral("rsync")),
                            QStringLiteral("echo 'file 100%'; exit 23"));
    openDiskPage();
    page->processURL({QUrl::fromLocalFile(source)});
    page->addBtn->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dialogTitles(), QStringList{QStringLiteral("Error")});
    // The choice is cleared after a failure as well, and with isWrite down the page is ready for
    // another attempt.
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("File Name"));
    EXPECT_FALSE(page->isWrite);
}

TEST_F(NTFSScreens, AMountThatNeverComesEndsInEnableFailed)
{
    if (!devicesMade)
        GTEST_SKIP() << "device nodes cannot be made here";
    // ntfs-3g mounts another device there: not the chosen one, so not the remount.
    helpertest::writeScript(
        helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")),
        QStringLiteral("printf '120 22 8:34 / %1 rw - fuseblk %2 rw\\n' >> '%3'")
            .arg(helper.ntfsMountPoint(), root() + QStringLiteral("/dev/sdy1"), helper.mountInfo()));
    // From here it is the usual write. The mount point does become occupied, but by sdy1, so a
    // check of the mount point alone would be fooled.
    openDiskPage();
    page->processURL({QUrl::fromLocalFile(source)});
    page->addBtn->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dialogTitles(), QStringList{QStringLiteral("Enable Failed")});
    // hadReset allows actions on the remounted disk, so it must stay down when the wrong device is
    // there.
    EXPECT_FALSE(page->hadReset);
    // Copying now would put the file on a disk the user did not choose; no log shows that rsync
    // was never started.
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("rsync"))));
}

// The flag is the answer the fake disk service gives, and so also decides what the page should
// report.
struct UnmountCase {
    const char *name;
    bool unmounted;
};

void PrintTo(const UnmountCase &c, std::ostream *os)
{
    *os << c.name;
}

class NTFSUnmount : public NTFSScreens, public ::testing::WithParamInterface<UnmountCase>
{};

TEST_P(NTFSUnmount, IsReportedOnlyWhenTheDiskServiceDidIt)
{
    if (!devicesMade)
        GTEST_SKIP() << "device nodes cannot be made here";
    // Recorded in the fixture: leaving the page at the end unmounts again.
    QStringList &asked = unmountAsked;
    // Replaces the set-up's fake, which refuses without recording anything. The answer is copied
    // into the lambda, while the request goes to the fixture's list.
    USBServices::setUnmounterForTesting(
        [this, ok = GetParam().unmounted](const QString &device, const QString &path, USBServices::Done done) {
            unmountAsked << device + QLatin1Char('@') + path;
            done(ok);
        });
    openDiskPage();
    page->processURL({QUrl::fromLocalFile(source)});
    page->addBtn->click();
    ASSERT_TRUE(waitIdle());
    // Without a remounted disk the button would meet a refusal instead, and the checks below would
    // say nothing about the service's answer.
    ASSERT_TRUE(page->hadReset);
    page->unmountBtn->click();
    pumpScreens();
    // Plain machine paths, without the temporary root that ntfs-3g was given: the disk service
    // knows the device and the mount point by their real names.
    EXPECT_EQ(asked, QStringList{QStringLiteral("/dev/sdz1@/run/zentidy/NTFS")});
    // After a refusal the disk is still mounted, so the page must go on treating it as remounted.
    EXPECT_EQ(page->hadReset, !GetParam().unmounted);
    // A refused unmount shows no dialog at all, neither the finished message nor an error.
    EXPECT_EQ(dialogTitles(),
              GetParam().unmounted
                  ? QStringList{QStringLiteral("Unmount finished! Please re-mount the disk on 'disk utility' tool.")}
                  : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, NTFSUnmount,
                         ::testing::Values(UnmountCase{"Done", true}, UnmountCase{"Refused", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Deleting works on the remounted disk only, so a complete write comes first. A second file then
// stands beside the copy, to show that just the checked one goes.
TEST_F(NTFSScreens, CheckedFilesOnTheRemountedDiskAreDeleted)
{
    if (!devicesMade)
        GTEST_SKIP() << "device nodes cannot be made here";
    openDiskPage();
    page->processURL({QUrl::fromLocalFile(source)});
    page->addBtn->click();
    ASSERT_TRUE(waitIdle());
    testsupport::writeFile(helper.ntfsMountPoint() + QStringLiteral("/keep.txt"), "keep");
    // keep.txt was put there behind the page's back. The disk's file list is read again first and
    // the view rebuilt from it after; the other way round the view would show the old list.
    USBServices::refreshRemounted(QStringLiteral("sdz1"), page->usbCategory);
    page->reloadDetailOutlineView();
    // The box of report.txt's row, clicked as a hand would.
    OutlineView *outline = page->detailOutlineView;
    // Looked up by title, so the test does not depend on the row in which report.txt is sorted.
    QModelIndex index;
    for (int r = 0; r < outline->model()->rowCount(); ++r)
        if (page->detailOutlineDD->itemAt(outline->model()->index(r, 0))->title == QLatin1String("report.txt"))
            index = outline->model()->index(r, 0);
    // An invalid index would give an empty rectangle, and the click would land somewhere else
    // without any notice.
    ASSERT_TRUE(index.isValid());
    const QRect row = outline->visualRect(index);
    // Aims 23 pixels in from the row's left edge, on its check box, at half the row's height. If
    // the row's layout moves the box, this offset has to follow.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
    pumpScreens();
    // Collected by title, so the comparison is independent of the list's order. State 0 is
    // unchecked and 1 is checked.
    QMap<QString, int> states;
    for (const DetailInfoRef &file : page->usbCategory[0]->files)
        states.insert(file->title, file->state);
    EXPECT_EQ(states, (QMap<QString, int>{{QStringLiteral("keep.txt"), 0}, {QStringLiteral("report.txt"), 1}}))
        << "a click checks, never leaves the box mixed";
    page->cleanBtn->click();
    pumpScreens();
    // The question is answered with its first button, which lets the deletion go ahead; no further
    // dialog may follow.
    EXPECT_EQ(dialogTitles(), QStringList{QStringLiteral("Are you sure to delete files?")});
    EXPECT_FALSE(QFile::exists(helper.ntfsMountPoint() + QStringLiteral("/report.txt")));
    EXPECT_TRUE(QFile::exists(helper.ntfsMountPoint() + QStringLiteral("/keep.txt")));
    // The page's own list must follow the deletion without another refresh from the test.
    EXPECT_EQ(shownFiles(), QStringList{QStringLiteral("keep.txt")});
}

} // namespace
