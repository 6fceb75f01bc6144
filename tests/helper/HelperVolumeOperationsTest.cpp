// The NTFS mount, copy and write switch through the real helper. Every
// command is a fake script under the helper's root and the mount table is a
// fixture file there: nothing is mounted or unmounted for real.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Gives a test its own running helper, a volume directory and fake umount and mount scripts. A
// fake writes its arguments to its run log, one per line, so a test proves that a command ran, or
// did not, from that log. The umount set here leaves the mount table as it is; a test that needs
// the table to change has to replace the script.
class HelperVolumes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests need not
        // check the start again.
        ASSERT_TRUE(helper.start());
        testsupport::makeDir(helper.root() + QStringLiteral("/media"));
        testsupport::makeDir(helper.root() + QStringLiteral("/dev"));
        // The space in the name is deliberate: the mount table spells it as an escape, while
        // umount must be given the plain path.
        volume = helper.folder() + QStringLiteral("/volumes/My Disk");
        testsupport::makeDir(volume);
        writeScript(helper.program(QStringLiteral("umount")), helper.runLog(QStringLiteral("umount")));
        writeScript(helper.program(QStringLiteral("mount")), helper.runLog(QStringLiteral("mount")));
    }

    QString device() const { return helper.root() + QStringLiteral("/dev/sdz1"); }

    // Fields in mountinfo are split at spaces, so a space inside a path is written as octal 040:
    // "My Disk" becomes "My\040Disk". The path is taken by value because replace() changes the
    // string in place.
    static QString mangled(QString path) { return path.replace(QLatin1Char(' '), QStringLiteral("\\040")); }

    // Writes a table with a root line and one line for the given mount. Type and source stand
    // after the lone dash, as mountinfo has them. The source is not escaped, so it must hold no
    // space. The 8:33 stays the same whatever the source is, so tests differ by mount point, type
    // and source.
    void writeMountInfo(const QString &mountPoint, const QString &type, const QString &source)
    {
        testsupport::writeFile(helper.mountInfo(),
                               "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                               "98 22 8:33 / "
                                   + mangled(mountPoint).toUtf8() + " rw,relatime shared:50 - " + type.toUtf8() + " "
                                   + source.toUtf8() + " rw\n");
    }

    // A device node nothing backs; only its kind is looked at.
    bool makeDevice() { return ::mknod(device().toUtf8().constData(), S_IFBLK | 0600, makedev(240, 77)) == 0; }

    // Makes the round trip on a connection of its own, closed on return. The tests call it after
    // the requesting client's own barrier and before they check that nothing has run.
    void barrier()
    {
        HelperClient client(helper.socketPath());
        client.barrier();
    }

    HelperProcess helper;
    // Set in SetUp, because the path lies under the folder of the helper started there.
    QString volume;
};

} // namespace

// The volume belongs to whoever asked for it; the request comes from root
// and from another user.
class HelperVolumesMount : public HelperVolumes, public ::testing::WithParamInterface<uid_t>
{};

// The fake umount leaves the volume's line in the table, and ntfs-3g is still expected to start.
// That differs from a stale mount at the tool's own mount point, which stops the request for as
// long as the table lists it.
TEST_P(HelperVolumesMount, TakesThePartitionFromItsMountAndStartsNtfs3gForTheRequester)
{
    if (!makeDevice())
        GTEST_SKIP() << "device nodes cannot be made here";
    writeMountInfo(volume, QStringLiteral("ntfs3"), device());
    // The fake ntfs-3g "mounts" by adding its line to the mount table.
    writeScript(helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")),
                QStringLiteral("printf '120 22 8:33 / %1 rw - fuseblk %2 rw\\n' >> '%3'")
                    .arg(helper.ntfsMountPoint(), device(), helper.mountInfo()));
    const uid_t uid = GetParam();
    const passwd *account = ::getpwuid(uid);
    if (!account)
        GTEST_SKIP() << "no account " << uid << " here";
    // Copied out at once, since getpwuid returns static storage that a later lookup may overwrite.
    const gid_t gid = account->pw_gid;
    // Has to come before the peer connects, or the nobody case could not reach the socket.
    helper.openToAllUsers();
    ForeignPeer peer(helper.socketPath(), uid);
    ASSERT_TRUE(peer.isReady());
    HelperClient client(peer.take(0));
    // The first number of a value gives the key its role: -2 the device name, -3 the volume's
    // mount point, 0 a file. The volume is sent with a trailing slash, and umount is expected to
    // get it without one.
    client.operation({{QStringLiteral("sdz1"), {-2, 0}},
                      {volume + QLatin1Char('/'), {-3, 0}},
                      {helper.folder() + QStringLiteral("/file.txt"), {0}}},
                     OperationType::AddFileToNTFS, -1);
    // The barrier also orders the checks below: once it returns, the mount point and the umount
    // log must be there. The start of ntfs-3g is not covered by it, hence the waits further down.
    EXPECT_TRUE(client.barrier().isEmpty()) << "the mount sends no reply";
    EXPECT_TRUE(QFileInfo(helper.ntfsMountPoint()).isDir());
    EXPECT_EQ(readLines(helper.runLog(QStringLiteral("umount"))), (QStringList{QStringLiteral("--"), volume}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))); }));
    // The log can exist before the script has written all of it, so this waits for the three
    // arguments: device, mount point and options.
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return readLines(helper.runLog(QStringLiteral("ntfs-3g"))).size() == 3; }));
    // allow_other opens the FUSE mount to users other than the one running ntfs-3g, and umask=077
    // then narrows it to the owner: 0777 becomes 0700, owned by the requester's uid.
    EXPECT_EQ(readLines(helper.runLog(QStringLiteral("ntfs-3g"))),
              (QStringList{device(), helper.ntfsMountPoint(),
                           QStringLiteral("-oallow_other,uid=%1,gid=%2,umask=077").arg(uid).arg(gid)}));
}

// Without the name generator the two tests would end in the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(Requesters, HelperVolumesMount, ::testing::Values(uid_t(0), ForeignPeer::kNobody),
                         [](const auto &info) {
                             return info.param == 0 ? std::string("Root") : std::string("Nobody");
                         });

// The refusal has to come before the unmount. If the volume were released first, the user would be
// left with no mount at all.
TEST_F(HelperVolumes, Ntfs3gThatOthersCouldChangeIsNotRun)
{
    if (!makeDevice())
        GTEST_SKIP() << "device nodes cannot be made here";
    writeMountInfo(volume, QStringLiteral("ntfs3"), device());
    const QString ntfs3g = helper.program(QStringLiteral("ntfs-3g"));
    writeScript(ntfs3g, helper.runLog(QStringLiteral("ntfs-3g")));
    // Adds one bit and keeps the others, so the script stays executable and the write bit alone
    // accounts for its not being run.
    QFile::setPermissions(ntfs3g, QFile::permissions(ntfs3g) | QFile::WriteOther);
    HelperClient client(helper.socketPath());
    client.operation({{QStringLiteral("sdz1"), {-2, 0}},
                      {volume + QLatin1Char('/'), {-3, 0}},
                      {helper.folder() + QStringLiteral("/file.txt"), {0}}},
                     OperationType::AddFileToNTFS, -1);
    client.barrier();
    barrier();
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))));
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("umount")))) << "the volume stays mounted";
}

struct IncompleteMount {
    const char *name;
    // VOLUME in a key is replaced by the fixture's volume path in the test body, because the
    // parameters are built before a helper folder exists. Device names such as sdz1 are passed on
    // unchanged.
    Folders folders; // DEVICE stands for the device's name
};

// gtest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const IncompleteMount &c, std::ostream *os)
{
    *os << c.name;
}

class HelperMountRefusal : public HelperVolumes, public ::testing::WithParamInterface<IncompleteMount>
{};

TEST_P(HelperMountRefusal, ChangesNothing)
{
    // A failed mknod does not skip the test, as nothing may run in either case.
    makeDevice();
    writeMountInfo(volume, QStringLiteral("ntfs3"), device());
    writeScript(helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")));
    Folders folders;
    // Map keys are const, so the replacement works on a copy of the key and fills a new map.
    for (auto it = GetParam().folders.cbegin(); it != GetParam().folders.cend(); ++it)
        folders.insert(QString(it.key()).replace(QStringLiteral("VOLUME"), volume), it.value());
    HelperClient client(helper.socketPath());
    client.operation(folders, OperationType::AddFileToNTFS, -1);
    client.barrier();
    barrier();
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("umount"))));
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))));
}

// The first three cases leave out one role each: the device, the volume, the file. The last two
// have all three roles but a device name that must be turned down; "../volumes" would climb out of
// the dev directory.
INSTANTIATE_TEST_SUITE_P(
    Requests, HelperMountRefusal,
    ::testing::Values(
        IncompleteMount{"NoDevice", {{QStringLiteral("VOLUME"), {-3}}, {QStringLiteral("/tmp/f"), {0}}}},
        IncompleteMount{"NoVolume", {{QStringLiteral("sdz1"), {-2}}, {QStringLiteral("/tmp/f"), {0}}}},
        IncompleteMount{"NoFile", {{QStringLiteral("sdz1"), {-2}}, {QStringLiteral("VOLUME"), {-3}}}},
        IncompleteMount{
            "DeviceOutsideTheDevices",
            {{QStringLiteral("../volumes"), {-2}}, {QStringLiteral("VOLUME"), {-3}}, {QStringLiteral("/tmp/f"), {0}}}},
        IncompleteMount{
            "NotABlockDevice",
            {{QStringLiteral("null"), {-2}}, {QStringLiteral("VOLUME"), {-3}}, {QStringLiteral("/tmp/f"), {0}}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The table has /dev/sda7 on the chosen volume while the request names sdz1. The volume must not
// be unmounted, yet sdz1 is still mounted.
TEST_F(HelperVolumes, MountLeavesAnotherDevicesMountAlone)
{
    if (!makeDevice())
        GTEST_SKIP() << "device nodes cannot be made here";
    writeMountInfo(volume, QStringLiteral("ext4"), QStringLiteral("/dev/sda7"));
    writeScript(helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")));
    HelperClient client(helper.socketPath());
    client.operation({{QStringLiteral("sdz1"), {-2}}, {volume, {-3}}, {QStringLiteral("/tmp/f"), {0}}},
                     OperationType::AddFileToNTFS, -1);
    client.barrier();
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("umount"))));
    EXPECT_TRUE(testsupport::spinUntil([&] { return QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))); }));
}

struct CopyCase {
    const char *name;
    // True lists the tool's mount point in the table; false lists just the volume, and mountType
    // is then not used.
    bool mounted;
    const char *mountType;
    // Shell code the fake rsync runs; its output and exit status are what the helper has to judge.
    const char *rsyncBody;
    const char *source;
    // The one key expected in the finish reply. "Finish" goes with a true result, the others with
    // false. It is compared literally, so "Unkown" must match the helper's spelling.
    const char *key;
    bool rsyncRuns;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperCopy : public HelperVolumes, public ::testing::WithParamInterface<CopyCase>
{};

TEST_P(HelperCopy, FinishesOnlyOnTheChosenFuseMountAndExitStatusZero)
{
    // The directory exists in every case, so its presence cannot pass for a mount; in
    // NothingMounted rsync must still not start.
    testsupport::makeDir(helper.ntfsMountPoint());
    if (GetParam().mounted)
        writeMountInfo(helper.ntfsMountPoint(), QString::fromUtf8(GetParam().mountType), device());
    else
        writeMountInfo(volume, QStringLiteral("ntfs3"), device());
    writeScript(helper.program(QStringLiteral("rsync")), helper.runLog(QStringLiteral("rsync")),
                QString::fromUtf8(GetParam().rsyncBody));
    // A key that starts with a dash is taken as it stands, and must stay a file name.
    const QString name = QString::fromUtf8(GetParam().source);
    // A dashed name is sent without a folder and no file is made for it, since the fake rsync does
    // not open its arguments.
    const QString source = name.startsWith(QLatin1Char('-')) ? name : helper.folder() + QLatin1Char('/') + name;
    if (!name.startsWith(QLatin1Char('-')))
        testsupport::writeFile(source, "payload");
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation(
        {{QStringLiteral("sdz1"), {-2, 5}}, {volume, {-3, 5}}, {source, {0, 5}}}, OperationType::MoveFileToNTFS, -2));
    ASSERT_TRUE(outcome.finished);
    const QString key = QString::fromUtf8(GetParam().key);
    EXPECT_EQ(outcome.finished->result, key == QLatin1String("Finish"));
    // The reply does not return the request's keys: it holds the outcome as a single key with an
    // empty list.
    EXPECT_EQ(outcome.finished->folders, (Folders{{key, {}}}));
    EXPECT_EQ(outcome.finished->moduleIndex, -2);
    // The "--" ends rsync's options, so a source named "--remove-source-files" stays an operand
    // and cannot delete anything.
    if (GetParam().rsyncRuns)
        EXPECT_EQ(readLines(helper.runLog(QStringLiteral("rsync"))),
                  (QStringList{QStringLiteral("-v"), QStringLiteral("--progress"), QStringLiteral("--"), source,
                               helper.ntfsMountPoint()}));
    else
        EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("rsync"))));
}

// Exit status decides, not output: "100%" followed by exit 23 is a failure. The shell's printf
// turns \377 into the byte 0xFF, which is never valid UTF-8, and that failure is told apart by its
// own key.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperCopy,
    ::testing::Values(
        CopyCase{"Copied", true, "fuseblk", "echo 'file.txt 7 100%'; exit 0", "file.txt", "Finish", true},
        CopyCase{"DashedKeyStaysAFileName", true, "fuseblk", "exit 0", "--remove-source-files", "Finish", true},
        CopyCase{"NothingMounted", false, "fuseblk", "exit 0", "file.txt", "False", false},
        CopyCase{"NotAFuseMount", true, "ext4", "exit 0", "file.txt", "False", false},
        CopyCase{"HundredPercentIsNotSuccess", true, "fuseblk", "echo '100%'; exit 23", "file.txt", "False", true},
        CopyCase{"UndecodableFailure", true, "fuseblk", "printf '\\377'; exit 1", "file.txt", "Unkown", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct StaleCase {
    const char *name;
    // False keeps the umount from SetUp, which logs its call but leaves the stale line in the
    // table.
    bool umountClearsIt;
    bool ntfs3gRuns;
};

void PrintTo(const StaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperStaleMount : public HelperVolumes, public ::testing::WithParamInterface<StaleCase>
{};

TEST_P(HelperStaleMount, IsUnmountedBeforeTheNewMountOrStopsIt)
{
    if (!makeDevice())
        GTEST_SKIP() << "device nodes cannot be made here";
    testsupport::makeDir(helper.ntfsMountPoint());
    // Another device's FUSE mount left at the tool's mount point by an earlier remount.
    const QByteArray stale = "120 22 8:50 / " + helper.ntfsMountPoint().toUtf8() + " rw - fuseblk /dev/sdy1 rw\n";
    // Built by hand because the table needs the volume's line and the stale line together; the
    // base part alone serves as the table after clearing.
    const QByteArray base = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n98 22 8:33 / "
        + mangled(volume).toUtf8() + " rw - ntfs3 " + device().toUtf8() + " rw\n";
    testsupport::writeFile(helper.mountInfo(), base + stale);
    // The fake umount copies a table without the stale line over the current one, so the helper
    // finds its mount point free when it looks again.
    if (GetParam().umountClearsIt) {
        const QString cleared = helper.folder() + QStringLiteral("/mountinfo.cleared");
        testsupport::writeFile(cleared, base);
        writeScript(helper.program(QStringLiteral("umount")), helper.runLog(QStringLiteral("umount")),
                    QStringLiteral("cp '%1' '%2'").arg(cleared, helper.mountInfo()));
    }
    writeScript(helper.program(QStringLiteral("ntfs-3g")), helper.runLog(QStringLiteral("ntfs-3g")));
    HelperClient client(helper.socketPath());
    client.operation({{QStringLiteral("sdz1"), {-2}}, {volume, {-3}}, {helper.folder() + QStringLiteral("/f"), {0}}},
                     OperationType::AddFileToNTFS, -1);
    client.barrier();
    // A umount call logs two lines, "--" and the path. The Cleared case therefore gives four
    // lines, mount point first and volume second, and StaysMounted gives two.
    const QStringList umounts = readLines(helper.runLog(QStringLiteral("umount")));
    ASSERT_GE(umounts.size(), 2);
    EXPECT_EQ(umounts.mid(0, 2), (QStringList{QStringLiteral("--"), helper.ntfsMountPoint()}))
        << "the stale mount goes first";
    if (GetParam().ntfs3gRuns) {
        EXPECT_EQ(umounts.mid(2), (QStringList{QStringLiteral("--"), volume}));
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return readLines(helper.runLog(QStringLiteral("ntfs-3g"))).size() == 3; }));
    } else {
        // The barrier above has seen the request end: nothing more will run.
        EXPECT_TRUE(testsupport::spinUntil([&] { return helper.standardError().contains("still mounted"); }));
        // The log is read again here, after the error message has appeared, so that an unmount
        // later than the first read would show.
        EXPECT_EQ(readLines(helper.runLog(QStringLiteral("umount"))).size(), 2) << "the chosen volume stays mounted";
        EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("ntfs-3g"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HelperStaleMount,
                         ::testing::Values(StaleCase{"Cleared", true, true}, StaleCase{"StaysMounted", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both write-switch types must get a failed finish reply with the reason as its key, while fstab
// keeps its exact bytes.
TEST_F(HelperVolumes, WriteSwitchIsNotSupportedAndLeavesTheTableAlone)
{
    const QString table = helper.root() + QStringLiteral("/etc/fstab");
    const QByteArray before = "# LABEL=Old none ntfs rw\nUUID=1234 / ext4 defaults 0 1\n";
    testsupport::writeFile(table, before);
    // Lists the volume as a mounted NTFS volume, so there is something a remount could act on.
    writeMountInfo(volume, QStringLiteral("ntfs3"), QStringLiteral("/dev/sdz1"));
    HelperClient client(helper.socketPath());
    for (OperationType type : {OperationType::Usb, OperationType::HandleUSB}) {
        const auto outcome = client.waitFinished(client.operation({{volume, {0}}}, type, 0));
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.finished->result);
        EXPECT_EQ(outcome.finished->folders, (Folders{{QStringLiteral("not supported here"), {}}}));
    }
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // SetUp has put both fake commands in place, so a call to either would have left a log.
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("umount"))));
    EXPECT_FALSE(QFile::exists(helper.runLog(QStringLiteral("mount"))));
}
