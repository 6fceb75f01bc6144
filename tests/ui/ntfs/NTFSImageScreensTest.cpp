// The NTFS tool's screens against a real NTFS partition and the real helper:
// a 64 MiB mkntfs image on a loop device, mounted by ntfs-3g under the
// helper's temporary root as the desktop would have it. The disk page picks
// it, a file is dropped and written; the helper remounts the partition with
// the real ntfs-3g and copies with the real rsync; the file is then read back
// offline with ntfsls and ntfscat. Needs root, a free loop device, FUSE and
// Debian's ntfs-3g, ntfsprogs and rsync; skipped otherwise. Only the mounts
// and the loop device made here are ever unmounted or detached.
#include "ToolKitTestEnvironment.h"

#include "core/ByteCount.h"
#include "engines/ntfs/USBServices.h"
#include "helper/HelperHarness.h"
#include "helper/NtfsLoopImage.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/TableView.h"
#include "ui/ntfs/NTFSScenes.h"
#include "ui/ntfs/USBDetailLists.h"
#include "ui/ntfs/USBDetailViewController.h"
#include "ui/ntfs/USBOverViewViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <sys/statvfs.h>

namespace {

using helpertest::NtfsLoopImage;

void pump()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

QStringList titles(const QList<DetailInfoRef> &files)
{
    QStringList result;
    for (const DetailInfoRef &f : files)
        result << f->title;
    return result;
}

class NTFSRealImageScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The partition as the desktop mounts it, where the app's rooted paths look.
        volume = root() + QStringLiteral("/media/tester/Tour");
        const NtfsLoopImage::Preparation ready = image.prepare(helper.folder(), root(), volume);
        if (ready.state == NtfsLoopImage::State::Unavailable)
            GTEST_SKIP() << ready.reason;
        ASSERT_EQ(ready.state, NtfsLoopImage::State::Ready) << ready.reason;
        image.adopt(helper.ntfsMountPoint());
        // Already on the partition before the tool opens.
        testsupport::writeFile(volume + QStringLiteral("/old.txt"), "already there\n");
        ASSERT_TRUE(helper.start());
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        // The application reads the machine the helper works on: its root, the real mount table.
        paths = std::make_unique<Paths>(Paths::forRoot(root(), Paths::Table::Linux, QStringLiteral("tester")));
        Paths::setCurrentForTesting(paths.get());
        installer = std::make_shared<clienttest::FakeInstaller>();
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), installer, printed);
        c.timeLimit = std::chrono::milliseconds(10000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
        USBDetailViewController::setWatchIntervalForTesting(200);
        // Leaving the page unmounts through the disk service: never in a test,
        // the test's own clean-up unmounts what it made.
        USBServices::setUnmounterForTesting(
            [](const QString &, const QString &, USBServices::Done done) { done(false); });
        registerNTFSScenes();
        source = helper.folder() + QStringLiteral("/report.txt");
        testsupport::writeFile(source, "written from the disk page\n");
    }

    void TearDown() override
    {
        window = nullptr;
        env.reset();
        USBServices::setUnmounterForTesting({});
        XPCUtil::setMainForTesting(nullptr);
        Paths::setCurrentForTesting(nullptr);
        image.release();
    }

    QString root() const { return helper.root(); }

    QStringList dialogTitles() const
    {
        QStringList result;
        for (const auto &d : env->dialogs)
            result << d.title;
        return result;
    }

    // The row of the image's partition on the disk page; -1 when it is not listed.
    int imageRow() const
    {
        for (int row = 0; row < page->usbCategory.size(); ++row)
            if (page->usbCategory.at(row) && page->usbCategory.at(row)->diskId == image.loopName())
                return row;
        return -1;
    }

    USBDetailCategoryCellView *rowCell(int row) const
    {
        return qobject_cast<USBDetailCategoryCellView *>(page->categoryTableDD->viewFor(page->categoryTableView, row));
    }

    helpertest::HelperProcess helper;
    NtfsLoopImage image;
    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    std::unique_ptr<Paths> paths;
    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    USBOverViewViewController *overview = nullptr;
    USBDetailViewController *page = nullptr;
    QString volume, source;
};

TEST_F(NTFSRealImageScreens, AFileWrittenFromTheDiskPageLandsOnThePartition)
{
    window = env->openWindow(toolkittest::ToolKitEnvironment::tool(QStringLiteral("NTFS")));
    tabs = toolkittest::ToolKitEnvironment::tabsOf(window);
    pump();
    overview = qobject_cast<USBOverViewViewController *>(tabs->childViewController(0));
    page = qobject_cast<USBDetailViewController *>(tabs->childViewController(14));
    ASSERT_TRUE(overview && page);
    // The real ntfs-3g and FUSE are there: the overview slides on to the disk page.
    overview->viewFileBtn->click();
    pump();
    ASSERT_EQ(tabs->selectedTabViewItemIndex(), 14) << dialogTitles().join(QLatin1Char(',')).toStdString();

    const int row = imageRow();
    ASSERT_GE(row, 0) << "the image's partition is not on the disk page";
    EXPECT_EQ(page->usbCategory[row]->name, QStringLiteral("Tour"));
    page->categoryTableDD->shouldSelectRow(page->categoryTableView, row);
    pump();
    ASSERT_EQ(page->currentCategoryIndex(), row);
    EXPECT_EQ(titles(page->detailOutlineDD->filterDetailsList), QStringList{QStringLiteral("old.txt")});

    page->processURL({QUrl::fromLocalFile(source)});
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("report.txt"));
    page->addBtn->click();
    EXPECT_FALSE(page->addBtn->isEnabled());
    ASSERT_TRUE(testsupport::spinUntil(
        [&]() -> bool {
            QApplication::processEvents();
            return page->addBtn->isEnabled();
        },
        std::chrono::seconds(30)))
        << helper.standardError().toStdString();

    // The remount: the desktop's mount gave way to the helper's FUSE mount of the same partition.
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTitles().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(helpertest::mountedAt(volume));
    EXPECT_TRUE(helpertest::mountedAt(helper.ntfsMountPoint()));
    EXPECT_TRUE(page->hadReset);
    EXPECT_EQ(page->remountedDisk, image.loopName());
    // The finish, on the disk's row: its files and free space are the remounted partition's.
    ASSERT_EQ(imageRow(), row);
    const QStringList both{QStringLiteral("old.txt"), QStringLiteral("report.txt")};
    EXPECT_EQ(titles(page->usbCategory[row]->files), both);
    EXPECT_EQ(titles(page->detailOutlineDD->filterDetailsList), both);
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(helper.ntfsMountPoint().toUtf8().constData(), &fs), 0);
    USBDetailCategoryCellView *cell = rowCell(row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->titleTextField->text(), QStringLiteral("Tour"));
    EXPECT_EQ(cell->sizeTextField->text(), ByteCount::string(qint64(fs.f_bavail) * qint64(fs.f_frsize)));
    EXPECT_EQ(page->dropTitleLabel->text(), QStringLiteral("File Name"));
    EXPECT_FALSE(page->currentSelectURL);

    // Read back offline, with nothing of the partition mounted.
    ASSERT_TRUE(NtfsLoopImage::unmount(helper.ntfsMountPoint()));
    const QStringList names = image.rootNames();
    EXPECT_TRUE(names.contains(QStringLiteral("report.txt"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("old.txt"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(image.content(QStringLiteral("report.txt")), QByteArray("written from the disk page\n"));
}

} // namespace
