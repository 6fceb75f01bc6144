// The NTFS tool's volume window and install guide on a fake machine under
// the test's root: removable disks told by /sys, mounts by the mount table.
#include "ToolKitTestEnvironment.h"

#include "engines/ntfs/USBServices.h"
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
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        registerNTFSScenes();
        root = Paths::current().root();
        // sdc and sdd are removable disks, sda is not.
        for (const char *disk : {"sda", "sdc", "sdd"}) {
            const QString d = QLatin1String(disk);
            testsupport::writeFile(root + QStringLiteral("/sys/block/") + d + QStringLiteral("/removable"),
                                   d == QLatin1String("sda") ? "0\n" : "1\n");
            testsupport::writeFile(
                root + QStringLiteral("/sys/block/") + d + QLatin1Char('/') + d + QStringLiteral("1/partition"), "1\n");
        }
        testsupport::makeDir(root + QStringLiteral("/sys/dev/block"));
        for (const auto &[numbers, disk] :
             QList<std::pair<const char *, const char *>>{{"8:1", "sda"}, {"8:33", "sdc"}, {"8:49", "sdd"}})
            ASSERT_TRUE(QFile::link(root + QStringLiteral("/sys/block/") + QLatin1String(disk) + QLatin1Char('/')
                                        + QLatin1String(disk) + QStringLiteral("1"),
                                    root + QStringLiteral("/sys/dev/block/") + QLatin1String(numbers)));
        writeTable(true);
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
        controller.reset();
        USBServices::setUnmounterForTesting({});
        env.reset();
    }

    // A FAT stick (sdc1) and an NTFS disk mounted read-only (sdd1), both removable.
    void writeTable(bool stick)
    {
        QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
        if (stick)
            table += "90 22 8:33 / /media/tester/STICK rw - vfat /dev/sdc1 rw\n";
        table += "91 22 8:49 / /media/tester/Backup\\040Disk ro - ntfs3 /dev/sdd1 ro\n";
        testsupport::writeFile(root + QStringLiteral("/proc/self/mountinfo"), table);
    }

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
    USBViewController *screen = nullptr;
    QString root;
    QStringList unmounted;
};

TEST_F(NTFSVolumeWindow, ListsRemovableVolumesOfAnyFormatInDescendingOrder)
{
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("STICK|MS-DOS (FAT)|Yes"), QStringLiteral("Backup Disk|NTFS|No")}));
    EXPECT_TRUE(screen->timer.isActive());
}

// With no removable volume the list gives way to a line that says why it is
// empty; a volume plugged in brings the list back.
TEST_F(NTFSVolumeWindow, WithoutARemovableVolumeALineSaysSo)
{
    EXPECT_FALSE(screen->writeTableView->isHidden());
    EXPECT_TRUE(screen->emptyTextField->isHidden());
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
        screen->setView();
        const QColor text = screen->emptyTextField->palette().color(QPalette::WindowText);
        const QColor ground = screen->palette().color(QPalette::Window);
        EXPECT_GE(qAbs(ground.lightness() - text.lightness()), 128)
            << model << ": text " << text.name().toStdString() << " on " << ground.name().toStdString();
    }
}

TEST_F(NTFSVolumeWindow, EjectWithoutAChoiceAsksForOne)
{
    screen->flashBtn->click();
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Please Choose Disk"));
    EXPECT_TRUE(unmounted.isEmpty());
}

TEST_F(NTFSVolumeWindow, EjectFollowsTheChosenVolumeNotItsRow)
{
    screen->writeTableView->selectRow(1); // Backup Disk
    // The stick goes away: Backup Disk moves to row 0, row 1 is no more.
    writeTable(false);
    screen->updateUSB();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Backup Disk|NTFS|No")});
    screen->flashBtn->click();
    pumpWindow();
    EXPECT_EQ(unmounted,
              QStringList{QStringLiteral("/dev/sdd1@") + root + QStringLiteral("/media/tester/Backup Disk/")});
    EXPECT_TRUE(env->dialogs.isEmpty());
}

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
    screen->writeBtn->click();
    EXPECT_EQ(env->opened, QList<QUrl>{USBGuideViewController::downloadAddress()});
    EXPECT_TRUE(screen->guides.isEmpty());
    testsupport::writeFile(root + QStringLiteral("/usr/bin/ntfs-3g"), "");
    screen->writeBtn->click();
    screen->writeBtn->click();
    pumpWindow();
    ASSERT_EQ(screen->guides.size(), 2) << "each press opens a guide";
    auto *guide = qobject_cast<USBGuideViewController *>(screen->guides[0]->contentViewController());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->downloadLine1->path, std::optional<QUrl>(USBGuideViewController::downloadAddress()));
    guide->downloadLine2->callBack(guide->downloadLine2->path);
    EXPECT_EQ(env->opened.last(), USBGuideViewController::homeAddress());
    const qsizetype before = env->opened.size();
    guide->autoInstallNTFS3G->callBack(guide->autoInstallNTFS3G->path);
    EXPECT_EQ(env->opened.size(), before);
    EXPECT_TRUE(env->dialogs.isEmpty());
}

TEST_F(NTFSVolumeWindow, TheGuidesFolderLineSaysInstallFailWithoutNtfs3g)
{
    auto guide = std::unique_ptr<WindowController>(SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("USBGuideWindowController")));
    guide->showWindow();
    pumpWindow();
    auto *screenOfGuide = qobject_cast<USBGuideViewController *>(guide->contentViewController());
    ASSERT_TRUE(screenOfGuide);
    screenOfGuide->showNTFSFolder->callBack(std::nullopt);
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Install Fail"));
    EXPECT_EQ(env->dialogs[0].buttons, QStringList{QStringLiteral("OK")});
}

} // namespace
