// The NTFS remount and copy on a real NTFS file system: a 64 MiB image made
// with mkntfs on a loop device, mounted by ntfs-3g under a temporary folder
// as the desktop would have it, then remounted and written by the real
// helper, and read back offline with ntfsls and ntfscat. Needs root, a free
// loop device, FUSE and Debian's ntfs-3g and rsync; skipped otherwise. Only
// the mounts and the loop device made here are ever unmounted or detached.
#include "HelperHarness.h"
#include "NtfsLoopImage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace helpertest;
using namespace privileged;

namespace {

class RealNtfsImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        volume = dir.filePath(QStringLiteral("volume"));
        const NtfsLoopImage::Preparation ready = image.prepare(dir.path(), helper.root(), volume);
        if (ready.state == NtfsLoopImage::State::Unavailable)
            GTEST_SKIP() << ready.reason;
        ASSERT_EQ(ready.state, NtfsLoopImage::State::Ready) << ready.reason;
        mountPoint = helper.root() + QStringLiteral("/run/zentidy/NTFS");
        image.adopt(mountPoint);
        ASSERT_TRUE(helper.start());
    }

    void TearDown() override { image.release(); }

    QTemporaryDir dir;
    HelperProcess helper;
    NtfsLoopImage image;
    QString volume, mountPoint;
};

TEST_F(RealNtfsImage, RemountAndCopyPutTheFileOnThePartition)
{
    const QString source = dir.filePath(QStringLiteral("report.txt"));
    testsupport::writeFile(source, "written through the helper\n");
    HelperClient client(helper.socketPath());
    const Folders request{{image.loopName(), {-2, -1}}, {source, {0, -1}}, {volume + QLatin1Char('/'), {-3, -1}}};
    client.operation(request, OperationType::AddFileToNTFS, -1, false);
    client.barrier();
    ASSERT_TRUE(testsupport::spinUntil([&] { return mountedAt(mountPoint); }, std::chrono::seconds(15)))
        << helper.standardError().toStdString();
    EXPECT_FALSE(mountedAt(volume)) << "the desktop's mount was taken away first";
    const auto outcome = client.waitFinished(client.operation(request, OperationType::MoveFileToNTFS, -2), 30000);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result) << helper.standardError().toStdString();
    EXPECT_EQ(outcome.finished->folders, (Folders{{QStringLiteral("Finish"), {}}}));
    // Read back offline, with nothing mounted.
    ASSERT_TRUE(NtfsLoopImage::unmount(mountPoint));
    const QStringList names = image.rootNames();
    EXPECT_TRUE(names.contains(QStringLiteral("report.txt"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(image.content(QStringLiteral("report.txt")), QByteArray("written through the helper\n"));
}

} // namespace
