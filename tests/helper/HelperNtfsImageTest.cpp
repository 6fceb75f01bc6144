// The NTFS remount and copy on a real NTFS file system: a 64 MiB image made
// with mkntfs on a loop device, mounted by ntfs-3g under a temporary folder
// as the desktop would have it, then remounted and written by the real
// helper, and read back offline with ntfsls and ntfscat. Needs root, a free
// loop device, FUSE and Debian's ntfs-3g and rsync; skipped otherwise. Only
// the mounts and the loop device made here are ever unmounted or detached.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

struct Outcome {
    int code = -1;
    QByteArray out;
};

Outcome run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                                QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool mountedAt(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = " " + QFile::encodeName(path) + " ";
    return table.readAll().contains(wanted);
}

class RealNtfsImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root";
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            GTEST_SKIP() << "no FUSE device";
        for (const char *name : {"mkntfs", "ntfs-3g", "ntfsls", "ntfscat", "losetup", "umount", "rsync"})
            if (tool(name).isEmpty())
                GTEST_SKIP() << name << " is not installed";
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath(QStringLiteral("disk.img"));
        {
            QFile file(image);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(64 << 20));
        }
        const Outcome attach = run(tool("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
        if (attach.code != 0)
            GTEST_SKIP() << "no loop device can be attached here";
        loop = QString::fromUtf8(attach.out).trimmed();
        ASSERT_EQ(run(tool("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-L"),
                                      QStringLiteral("Tour"), loop}).code, 0);
        ASSERT_TRUE(helper.start());
        // The helper's root: its device node for the loop device, the real
        // commands, the real mount table.
        struct stat st{};
        ASSERT_EQ(::stat(loop.toUtf8().constData(), &st), 0);
        testsupport::makeDir(helper.root() + QStringLiteral("/dev"));
        device = helper.root() + QStringLiteral("/dev/") + QFileInfo(loop).fileName();
        if (::mknod(device.toUtf8().constData(), S_IFBLK | 0600, st.st_rdev) != 0)
            GTEST_SKIP() << "device nodes cannot be made here";
        testsupport::makeDir(helper.root() + QStringLiteral("/usr/bin"));
        for (const char *name : {"ntfs-3g", "umount", "rsync", "mount"})
            ASSERT_TRUE(QFile::link(tool(name), helper.root() + QStringLiteral("/usr/bin/") + QLatin1String(name)));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), helper.root() + QStringLiteral("/proc")));
        // The partition as the desktop mounted it.
        volume = dir.filePath(QStringLiteral("volume"));
        QDir().mkpath(volume);
        ASSERT_EQ(run(tool("ntfs-3g"), {device, volume}).code, 0);
        made << volume;
        mountPoint = helper.root() + QStringLiteral("/run/zentidy/NTFS");
        made << mountPoint;
    }

    void TearDown() override
    {
        for (const QString &point : made)
            for (int i = 0; i < 5 && mountedAt(point); ++i) {
                run(tool("umount"), {QStringLiteral("--"), point});
                if (mountedAt(point))
                    QThread::msleep(200);
            }
        if (!loop.isEmpty())
            run(tool("losetup"), {QStringLiteral("-d"), loop});
    }

    QTemporaryDir dir;
    HelperProcess helper;
    QString image, loop, device, volume, mountPoint;
    QStringList made;
};

TEST_F(RealNtfsImage, RemountAndCopyPutTheFileOnThePartition)
{
    const QString source = dir.filePath(QStringLiteral("report.txt"));
    testsupport::writeFile(source, "written through the helper\n");
    HelperClient client(helper.socketPath());
    const Folders request{{QFileInfo(loop).fileName(), {-2, -1}}, {source, {0, -1}}, {volume + QLatin1Char('/'), {-3, -1}}};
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
    run(tool("umount"), {QStringLiteral("--"), mountPoint});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mountedAt(mountPoint); }, std::chrono::seconds(10)));
    const Outcome listing = run(tool("ntfsls"), {loop});
    EXPECT_TRUE(listing.out.split('\n').contains("report.txt")) << listing.out.toStdString();
    EXPECT_EQ(run(tool("ntfscat"), {loop, QStringLiteral("report.txt")}).out, QByteArray("written through the helper\n"));
}

} // namespace
