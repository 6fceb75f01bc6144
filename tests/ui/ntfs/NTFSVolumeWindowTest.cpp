// The NTFS tool's volume window and install guide on a fake machine under
// the test's root: removable disks told by /sys, mounts by the mount table.
#include "ToolKitTestEnvironment.h"

#include "engines/ntfs/USBServices.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/EnterCallBackTextField.h"
#include "ui/kit/UIInfo.h"
#include "ui/ntfs/NTFSScenes.h"
#include "ui/ntfs/USBGuideViewController.h"
#include "ui/ntfs/USBViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QMouseEvent>
#include <QTableWidget>

namespace {

// Runs a fixed six rounds instead of one, because handling an event can post another that is only
// delivered in a later round. It returns without waiting for timers.
void pumpWindow()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

class NTFSVolumeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first because the root read below is where the fake machine is
        // built. TearDown lets it go last for the same reason.
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        registerNTFSScenes();
        root = Paths::current().root();
        // sdc and sdd are removable disks, sda is not.
        for (const char *disk : {"sda", "sdc", "sdd"}) {
            const QString d = QLatin1String(disk);
            // The kernel's format for this flag is a digit and a newline. It belongs to the whole
            // disk, not to the partition, so sdc1 has to be traced back to sdc to find it.
            testsupport::writeFile(root + QStringLiteral("/sys/block/") + d + QStringLiteral("/removable"),
                                   d == QLatin1String("sda") ? "0\n" : "1\n");
            // Writing this file also creates the partition's directory, for example
            // /sys/block/sdc/sdc1, which the links below point at.
            testsupport::writeFile(
                root + QStringLiteral("/sys/block/") + d + QLatin1Char('/') + d + QStringLiteral("1/partition"), "1\n");
        }
        // QFile::link does not create missing parent directories, so the folder for the links is
        // made beforehand.
        testsupport::makeDir(root + QStringLiteral("/sys/dev/block"));
        // These links lead from a mount table entry to its disk. The entry for 8:33 leads through
        // /sys/dev/block/8:33 to /sys/block/sdc/sdc1, and the directory above that holds the
        // removable flag. A link that cannot be made ends SetUp, and the test body is then
        // skipped.
        for (const auto &[numbers, disk] :
             QList<std::pair<const char *, const char *>>{{"8:1", "sda"}, {"8:33", "sdc"}, {"8:49", "sdd"}})
            ASSERT_TRUE(QFile::link(root + QStringLiteral("/sys/block/") + QLatin1String(disk) + QLatin1Char('/')
                                        + QLatin1String(disk) + QStringLiteral("1"),
                                    root + QStringLiteral("/sys/dev/block/") + QLatin1String(numbers)));
        // The table is in place before the window opens, since the first test reads the rows
        // without calling updateUSB itself.
        writeTable(true);
        // Records each request as device@path and reports success at once, so no test unmounts
        // anything real. The lambda holds this fixture's address, which is why TearDown replaces
        // it.
        USBServices::setUnmounterForTesting([this](const QString &device, const QString &path, USBServices::Done done) {
            unmounted << device + QLatin1Char('@') + path;
            done(true);
        });
        controller.reset(SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                                   QStringLiteral("USBWindowController")));
        ASSERT_TRUE(controller);
        controller->showWindow();
        pumpWindow();
        screen = qobject_cast<USBViewController *>(controller->contentViewController());
        ASSERT_TRUE(screen);
    }
    void TearDown() override
    {
        // The window goes first, while the unmounter and the environment it works with are still
        // there.
        controller.reset();
        USBServices::setUnmounterForTesting({});
        env.reset();
    }

    // A FAT stick (sdc1) and an NTFS disk mounted read-only (sdd1), both removable.
    void writeTable(bool stick)
    {
        // The third field is the device number that the links in SetUp resolve. The root volume on
        // sda1 is in every table, so each listing also checks that a fixed disk stays out.
        QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
        if (stick)
            table += "90 22 8:33 / /media/tester/STICK rw - vfat /dev/sdc1 rw\n";
        // The mount table writes a space in a path as the octal escape \040, and the doubled
        // backslash puts that escape into the file as it stands. The rows must show it decoded, as
        // "Backup Disk".
        table += "91 22 8:49 / /media/tester/Backup\\040Disk ro - ntfs3 /dev/sdd1 ro\n";
        testsupport::writeFile(root + QStringLiteral("/proc/self/mountinfo"), table);
    }

    // Joins the three columns of each row with bars, top to bottom, so one comparison covers text,
    // order and row count. Each cell must hold an item, as it is read without a null check.
    QStringList rows() const
    {
        QStringList result;
        for (int r = 0; r < screen->writeTableView->rowCount(); ++r)
            result << screen->writeTableView->item(r, 0)->text() + QLatin1Char('|')
                    + screen->writeTableView->item(r, 1)->text() + QLatin1Char('|')
                    + screen->writeTableView->item(r, 2)->text();
        return result;
    }

    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    std::unique_ptr<WindowController> controller;
    // Taken from the controller and not owned here, so it must not be used once TearDown has reset
    // the controller.
    USBViewController *screen = nullptr;
    QString root;
    QStringList unmounted;
};

TEST_F(NTFSVolumeWindow, ListsRemovableVolumesOfAnyFormatInDescendingOrder)
{
    // The vfat and ntfs3 types from the mount table appear under readable names, and the last
    // column follows the rw or ro option. The mounted sda1 is missing because its removable flag
    // is 0.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("STICK|MS-DOS (FAT)|Yes"), QStringLiteral("Backup Disk|NTFS|No")}));
    EXPECT_TRUE(screen->timer.isActive());
}

// With no removable volume the list gives way to a line that says why it is
// empty; a volume plugged in brings the list back.
TEST_F(NTFSVolumeWindow, WithoutARemovableVolumeALineSaysSo)
{
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents, so
    // it suits a check on which of the two gives way.
    EXPECT_FALSE(screen->writeTableView->isHidden());
    EXPECT_TRUE(screen->emptyTextField->isHidden());
    // Written out by hand because writeTable(false) would still leave Backup Disk in the list.
    testsupport::writeFile(root + QStringLiteral("/proc/self/mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    screen->updateUSB();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(screen->writeTableView->isHidden());
    EXPECT_FALSE(screen->emptyTextField->isHidden());
    EXPECT_EQ(screen->emptyTextField->text(),
              "No removable volume is mounted. Connect a USB drive or a memory card to see it here.");
    writeTable(true);
    screen->updateUSB();
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(screen->writeTableView->isHidden());
    EXPECT_TRUE(screen->emptyTextField->isHidden());
}

// The window keeps its light grey in the dark look: the line on it stays
// dark enough to read in both.
TEST_F(NTFSVolumeWindow, TheEmptyLineIsReadableInBothLooks)
{
    testsupport::writeFile(root + QStringLiteral("/proc/self/mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    screen->updateUSB();
    for (const char *model : {"Light", "Dark"}) {
        UIInfo::setColorModel(QLatin1String(model));
        // setView runs again after each switch, so the palettes read below are those set for the
        // look being checked.
        screen->setView();
        const QColor text = screen->emptyTextField->palette().color(QPalette::WindowText);
        const QColor ground = screen->palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so the two must lie at least about half the range apart.
        // On a ground of 230, for example, the text may be no lighter than 102.
        EXPECT_GE(qAbs(ground.lightness() - text.lightness()), 128)
            << model << ": text " << text.name().toStdString() << " on " << ground.name().toStdString();
    }
}

TEST_F(NTFSVolumeWindow, EjectWithoutAChoiceAsksForOne)
{
    screen->flashBtn->click();
    // An assertion, not an expectation: the next line reads the first dialog and must not run on
    // an empty list.
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Please Choose Disk"));
    EXPECT_TRUE(unmounted.isEmpty());
}

TEST_F(NTFSVolumeWindow, EjectFollowsTheChosenVolumeNotItsRow)
{
    screen->writeTableView->selectRow(1); // Backup Disk
    // The stick goes away: Backup Disk moves to row 0, row 1 is no more.
    writeTable(false);
    // The refresh rebuilds a list in which the chosen volume has a new index. A choice remembered
    // as row 1 would now point past the end.
    screen->updateUSB();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Backup Disk|NTFS|No")});
    screen->flashBtn->click();
    pumpWindow();
    // The device shows that the choice stayed with sdd1. The path is the decoded mount point under
    // the test's root, with a closing slash.
    EXPECT_EQ(unmounted,
              QStringList{QStringLiteral("/dev/sdd1@") + root + QStringLiteral("/media/tester/Backup Disk/")});
    EXPECT_TRUE(env->dialogs.isEmpty());
}

// After the refresh Backup Disk sits in row 0, where the stick was. If the choice stuck to the
// row, this press would eject the wrong disk, so the unmount record has to stay empty.
TEST_F(NTFSVolumeWindow, EjectOfAVolumeGoneSinceIsRefused)
{
    screen->writeTableView->selectRow(0); // STICK
    writeTable(false);
    screen->updateUSB();
    screen->flashBtn->click();
    EXPECT_TRUE(unmounted.isEmpty());
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Please Choose Disk"));
}

TEST_F(NTFSVolumeWindow, WriteOpensThePackagePageOrTheGuide)
{
    // No volume is chosen here, yet no dialog asks for one: without ntfs-3g the press goes to the
    // download page first.
    screen->writeBtn->click();
    EXPECT_EQ(env->opened, QList<QUrl>{USBGuideViewController::downloadAddress()});
    EXPECT_TRUE(screen->guides.isEmpty());
    // An empty file is enough to count as installed. /dev/fuse is still absent, and the guide
    // opens all the same.
    testsupport::writeFile(root + QStringLiteral("/usr/bin/ntfs-3g"), "");
    screen->writeTableView->selectRow(1); // Backup Disk
    screen->writeBtn->click();
    screen->writeBtn->click();
    pumpWindow();
    ASSERT_EQ(screen->guides.size(), 2) << "each press opens a guide";
    auto *guide = qobject_cast<USBGuideViewController *>(screen->guides[0]->contentViewController());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->downloadLine1->path, std::optional<QUrl>(USBGuideViewController::downloadAddress()));
    // The callback is called directly with the line's own path, in place of a click on the text.
    guide->downloadLine2->callBack(guide->downloadLine2->path);
    EXPECT_EQ(env->opened.last(), USBGuideViewController::homeAddress());
    const qsizetype before = env->opened.size();
    // This line must open no page and raise no dialog, so the count taken just before has to stay
    // the same.
    guide->autoInstallNTFS3G->callBack(guide->autoInstallNTFS3G->path);
    EXPECT_EQ(env->opened.size(), before);
    EXPECT_TRUE(env->dialogs.isEmpty());
}

// With ntfs-3g there and no volume chosen, Write says what is missing: the
// volume, not the programs.
TEST_F(NTFSVolumeWindow, WriteWithoutAChoiceAsksForOne)
{
    // Both the program and the FUSE device are put in place, which leaves the volume as the only
    // thing missing.
    testsupport::writeFile(root + QStringLiteral("/usr/bin/ntfs-3g"), "");
    testsupport::writeFile(root + QStringLiteral("/dev/fuse"), "");
    screen->writeBtn->click();
    pumpWindow();
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Please Choose Disk"));
    EXPECT_TRUE(screen->guides.isEmpty());
}

// The guide's first line says what of the two is there now.
struct HeadlineCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    bool ntfs, fuse;
    const char *headline;
};

// The base fixture is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class TheGuidesHeadline : public NTFSVolumeWindow, public ::testing::WithParamInterface<HeadlineCase>
{};

TEST_P(TheGuidesHeadline, SaysWhatIsThere)
{
    const HeadlineCase c = GetParam();
    if (c.ntfs)
        testsupport::writeFile(root + QStringLiteral("/usr/bin/ntfs-3g"), "");
    if (c.fuse)
        testsupport::writeFile(root + QStringLiteral("/dev/fuse"), "");
    // Created after the files are written, so the headline is worked out from this case's machine.
    // The local pointer closes the guide before TearDown takes the environment away.
    auto guide = std::unique_ptr<WindowController>(SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("USBGuideWindowController")));
    guide->showWindow();
    pumpWindow();
    auto *screenOfGuide = qobject_cast<USBGuideViewController *>(guide->contentViewController());
    ASSERT_TRUE(screenOfGuide);
    EXPECT_EQ(screenOfGuide->titleLabel->text(), QLatin1String(c.headline));
}

// Covers all four combinations of the two flags. With one part missing the headline names that
// part alone, so NoFuse must not mention ntfs-3g.
INSTANTIATE_TEST_SUITE_P(
    Installed, TheGuidesHeadline,
    ::testing::Values(
        HeadlineCase{"Both", true, true,
                     "ntfs-3g and the kernel's FUSE support are both installed: NTFS drives can be written to."},
        HeadlineCase{"NoFuse", true, false,
                     "Writing to NTFS drives needs the kernel's FUSE support: /dev/fuse is missing."},
        HeadlineCase{"NoNtfs3g", false, true, "Writing to NTFS drives needs ntfs-3g: it is not installed."},
        HeadlineCase{"Neither", false, false, "Writing to NTFS drives needs ntfs-3g and the kernel's FUSE support."}),
    [](const auto &info) { return std::string(info.param.name); });

class TheGuidesLines : public NTFSVolumeWindow
{
protected:
    void SetUp() override
    {
        // The base goes first because the guide opens on its fake machine. Neither ntfs-3g nor
        // /dev/fuse exists at this point, so a test that needs one writes it afterwards.
        NTFSVolumeWindow::SetUp();
        guide.reset(SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                              QStringLiteral("USBGuideWindowController")));
        guide->showWindow();
        pumpWindow();
        screenOfGuide = qobject_cast<USBGuideViewController *>(guide->contentViewController());
        ASSERT_TRUE(screenOfGuide);
    }
    void TearDown() override
    {
        // The revealer set by a test refers to that test's local variables. Clearing it here also
        // covers a test that ended early on a failed assertion.
        Workspace::setRevealerForTesting({});
        guide.reset();
        NTFSVolumeWindow::TearDown();
    }
    std::unique_ptr<WindowController> guide;
    USBGuideViewController *screenOfGuide = nullptr;
};

// Without a browser each web line tells its address, as the Help menu's
// links do.
TEST_F(TheGuidesLines, AWebLineNoBrowserOpensTellsItsAddress)
{
    env->browserOpens = false;
    for (EnterCallBackTextField *line : {screenOfGuide->downloadLine1.data(), screenOfGuide->downloadLine2.data()}) {
        // Emptied for each line, so the count of one below belongs to the line just pressed.
        env->dialogs.clear();
        line->callBack(line->path);
        ASSERT_EQ(env->dialogs.size(), 1);
        EXPECT_EQ(env->dialogs[0].title, QStringLiteral("No web browser"));
        EXPECT_EQ(env->dialogs[0].text, "No web browser could open this page:\n" + line->path->toString());
    }
}

TEST_F(TheGuidesLines, TheFolderLineWithoutNtfs3gSaysHowToInstallIt)
{
    screenOfGuide->showNTFSFolder->callBack(std::nullopt);
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("ntfs-3g is not installed"));
    EXPECT_EQ(env->dialogs[0].text, QStringLiteral("Install it with: sudo apt install ntfs-3g"));
}

// The folder line shows the program in the file manager; without one it
// tells where the program is.
TEST_F(TheGuidesLines, TheFolderLineShowsTheProgramOrTellsWhereItIs)
{
    const QString program = root + QStringLiteral("/usr/bin/ntfs-3g");
    // The guide is already open when the program appears, so the line has to look for it at the
    // press and not rely on what was there at opening.
    testsupport::writeFile(program, "");
    QStringList shown;
    bool fileManager = true;
    // The variables are captured by reference, so changing fileManager further down changes what
    // the same revealer answers.
    Workspace::setRevealerForTesting([&](const QString &path) {
        shown << path;
        return fileManager;
    });
    screenOfGuide->showNTFSFolder->callBack(std::nullopt);
    EXPECT_EQ(shown, QStringList{program});
    EXPECT_TRUE(env->dialogs.isEmpty());

    fileManager = false;
    screenOfGuide->showNTFSFolder->callBack(std::nullopt);
    // The first press raised no dialog, so a single one here comes from the second press.
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("No file manager"));
    EXPECT_EQ(env->dialogs[0].text, "No file manager could show this file:\n" + program);
}

} // namespace
