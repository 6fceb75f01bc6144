// A write to an NTFS partition, described by its device, volume and file,
// through the real helper. Every command is a fake script under the
// helper's root and the mount table is a fixture file there: nothing is
// mounted or unmounted for real.
#include "engines/operations/HelperOperations.h"

#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace helpertest;

namespace {

class HelperOperationsNtfs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helper.start());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), helper.socketPath(),
                                           std::make_shared<clienttest::FakeInstaller>(), printed);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
        testsupport::makeDir(root() + QStringLiteral("/dev"));
        volume = helper.folder() + QStringLiteral("/volumes/DATA");
        testsupport::makeDir(volume);
        for (const char *name : {"umount", "mount"})
            writeScript(helper.program(QLatin1String(name)), helper.runLog(QLatin1String(name)));
        // The desktop's own mount of the partition, which the remount takes away.
        testsupport::writeFile(helper.mountInfo(),
                               "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                               "98 22 8:33 / "
                                   + volume.toUtf8() + " rw,relatime - ntfs3 " + device().toUtf8() + " rw\n");
        // The fake ntfs-3g "mounts" the device it is given by adding its line.
        writeScript(helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")),
                    QStringLiteral("printf '120 22 8:33 / %1 rw - fuseblk %2 rw\\n' >> '%3'")
                        .arg(helper.ntfsMountPoint(), device(), helper.mountInfo()));
        writeScript(helper.program(QStringLiteral("rsync")), helper.runLog(QStringLiteral("rsync")),
                    QStringLiteral("cp \"$4\" \"$5\"/ && echo 'sent 100%'"));
        source = helper.folder() + QStringLiteral("/report.txt");
        testsupport::writeFile(source, "the report\n");
    }

    void TearDown() override { XPCUtil::setMainForTesting(nullptr); }

    QString root() const { return helper.root(); }
    QString device() const { return root() + QStringLiteral("/dev/sdz1"); }

    // A device node nothing backs; only its kind is looked at.
    bool makeDevice() const { return ::mknod(device().toUtf8().constData(), S_IFBLK | 0600, makedev(240, 77)) == 0; }

    HelperProcess helper;
    clienttest::PrintedLines printed;
    QString volume, source;
};

TEST_F(HelperOperationsNtfs, TheRemountTakesTheDeviceAndTheCopyPutsTheFileOnIt)
{
    if (!makeDevice())
        GTEST_SKIP() << "device nodes cannot be made here";
    const HelperOperations::NTFSWrite write{QStringLiteral("sdz1"), volume, source, 0, 0};

    auto mount = std::make_shared<clienttest::RecordingReceiver>();
    HelperOperations::remountNTFS(write, mount, -1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return readLines(helper.runLog(QStringLiteral("ntfs-3g"))).size() == 3; }))
        << helper.standardError().toStdString();
    EXPECT_EQ(readLines(helper.runLog(QStringLiteral("umount"))), (QStringList{QStringLiteral("--"), volume}));
    EXPECT_EQ(readLines(helper.runLog(QStringLiteral("ntfs-3g"))).mid(0, 2),
              (QStringList{device(), helper.ntfsMountPoint()}));

    auto copy = std::make_shared<clienttest::RecordingReceiver>();
    HelperOperations::copyToNTFS(write, copy, -2);
    ASSERT_TRUE(copy->waitForEnd());
    ASSERT_EQ(copy->finishes().size(), 1);
    EXPECT_TRUE(copy->finishes().first().result) << helper.standardError().toStdString();
    EXPECT_EQ(copy->finishes().first().folders, (Folders{{QStringLiteral("Finish"), {}}}));
    EXPECT_EQ(copy->finishes().first().moduleIndex, -2);
    QFile copied(helper.ntfsMountPoint() + QStringLiteral("/report.txt"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("the report\n"));
    // The mount itself never answers.
    EXPECT_TRUE(mount->finishes().isEmpty());
    EXPECT_TRUE(mount->installFailures().isEmpty());
}

} // namespace
