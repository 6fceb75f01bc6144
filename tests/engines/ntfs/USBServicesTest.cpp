// The NTFS tool's volume reads on a fake machine: a mount table, udev
// records and volume folders under a temporary root.
#include "core/SeenStat.h"
#include "engines/ntfs/USBServices.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets its own temporary root with a fresh mount table, and the code under test finds it
// through the current Paths object. Tests may therefore rewrite the table or add files under the
// root without touching the real machine or each other.
class NtfsMachine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        paths = std::make_unique<Paths>(Paths::forRoot(dir.path(), Paths::Table::Linux, QStringLiteral("tester")));
        // Only a raw pointer is handed over here, so the fixture keeps the object alive in its
        // paths member for the length of the test.
        Paths::setCurrentForTesting(paths.get());
        // The fields are those of the kernel's mountinfo: mount id, parent id, device numbers,
        // root, mount point and options, then after the lone dash the file system type, the source
        // and the super options. Mount points are written without the temporary root, while the
        // folders below are made under it. The space in "My Disk" is escaped as \040, as the
        // kernel writes it.
        testsupport::writeFile(root() + QStringLiteral("/proc/self/mountinfo"),
                               "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                               "90 22 8:17 / /media/tester/DATA rw,nosuid - ntfs3 /dev/sdb1 rw\n"
                               "91 22 8:33 / /media/tester/STICK rw,nosuid - fuseblk /dev/sdc1 rw\n"
                               "92 22 8:49 / /media/tester/Old rw - fuseblk /dev/sdd1 rw\n"
                               "93 22 8:65 / /media/tester/My\\040Disk ro - ntfs /dev/sde1 ro\n"
                               "94 22 0:50 / /media/tester/Image rw - ntfs3 none rw\n"
                               "95 22 8:17 / /run/zentidy/NTFS rw - fuseblk /dev/sdb1 rw\n");
        // The record is found by device number, here 8:33 for sdc1. The other FUSE volume, sdd1
        // with 8:49, gets no record on purpose, so its type has to be settled without udev.
        testsupport::writeFile(root() + QStringLiteral("/run/udev/data/b8:33"), "E:ID_FS_TYPE=exfat\n");
        for (const char *volume : {"DATA", "STICK", "Old", "My Disk", "Image"})
            testsupport::makeDir(root() + QStringLiteral("/media/tester/") + QLatin1String(volume));
        testsupport::makeDir(root() + QStringLiteral("/run/zentidy/NTFS"));
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the Paths
    // object it refers to still exists.
    void TearDown() override { Paths::setCurrentForTesting(nullptr); }

    QString root() const { return dir.path(); }

    QTemporaryDir dir;
    std::unique_ptr<Paths> paths;
};

// The order of the list is kept, so comparing the result checks the sorting of a listing as well
// as its contents.
QStringList titles(const QList<DetailInfoRef> &files)
{
    QStringList result;
    for (const DetailInfoRef &file : files)
        result << file->title;
    return result;
}

// The three volumes come from three kinds of table line: ntfs3 for sdb1, fuseblk for sdd1 and ntfs
// for sde1. sdb1 is mounted twice in the table but must appear once, under its desktop mount.
TEST_F(NtfsMachine, ListsTheNtfsVolumesWithADeviceInMountOrder)
{
    const QList<USBModelsRef> volumes = USBServices::getNTFSInfo();
    QStringList devices, names, urls;
    for (const USBModelsRef &v : volumes) {
        devices << v->diskId;
        names << v->name;
        urls << v->url.toLocalFile();
        EXPECT_EQ(v->icon, QStringLiteral("SD"));
    }
    // exFAT through FUSE, a device-less image and the tool's own FUSE mount are left out.
    EXPECT_EQ(devices, (QStringList{QStringLiteral("sdb1"), QStringLiteral("sdd1"), QStringLiteral("sde1")}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("DATA"), QStringLiteral("Old"), QStringLiteral("My Disk")}));
    // The escaped space is decoded, the temporary root is put in front and the folder's URL ends
    // in a slash.
    EXPECT_EQ(urls.at(2), root() + QStringLiteral("/media/tester/My Disk/"));
}

// The path is given as the mount table spells it, without the temporary root.
struct TypeCase {
    const char *path;
    const char *type;
};

// NtfsMachine already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class FileSystemTypes : public NtfsMachine, public ::testing::WithParamInterface<TypeCase>
{};

TEST_P(FileSystemTypes, ReadAsTheToolReadsThem)
{
    EXPECT_EQ(USBServices::fileSystemType(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(Mounts, FileSystemTypes,
                         ::testing::Values(TypeCase{"/media/tester/DATA", "ntfs"},    // the kernel's ntfs3
                                           TypeCase{"/media/tester/My Disk", "ntfs"}, // the older kernel driver
                                           TypeCase{"/media/tester/Old", "ntfs"},     // ntfs-3g, udev silent
                                           TypeCase{"/media/tester/STICK", "exfat"},  // FUSE, udev knows better
                                           TypeCase{"/run/zentidy/NTFS", "osxfuse"},  // the tool's own mount
                                           TypeCase{"/", "ext4"},
                                           TypeCase{"/media/tester", ""})); // nothing mounted there

TEST_F(NtfsMachine, ARemountedToolMountIsSeenOnlyAsFuse)
{
    EXPECT_TRUE(USBServices::isRemounted());
    // The table is replaced between two calls in one test, so the second answer must follow the
    // new contents and not a remembered one. The mount point and device stay the same; only the
    // type changes from fuseblk to ntfs3.
    testsupport::writeFile(root() + QStringLiteral("/proc/self/mountinfo"),
                           "22 1 8:1 / / rw - ext4 /dev/vda1 rw\n"
                           "95 22 8:17 / /run/zentidy/NTFS rw - ntfs3 /dev/sdb1 rw\n");
    EXPECT_FALSE(USBServices::isRemounted()) << "a kernel mount there is not the helper's";
}

TEST_F(NtfsMachine, TopLevelEntriesAreUncheckedNtfsRecordsWithoutHiddenOnes)
{
    const QString volume = root() + QStringLiteral("/media/tester/DATA");
    testsupport::writeFile(volume + QStringLiteral("/b.txt"), "bbbb");
    testsupport::writeFile(volume + QStringLiteral("/.hidden"), "x");
    testsupport::writeFile(volume + QStringLiteral("/Folder/inner.txt"), "inner");
    testsupport::writeFile(volume + QStringLiteral("/a.txt"), "a");
    const QList<DetailInfoRef> files = USBServices::getDiskFile(QUrl::fromLocalFile(volume + QLatin1Char('/')));
    // The files were made in another order, b.txt first, so this order comes from the listing.
    // inner.txt is missing because only the top level is read.
    EXPECT_EQ(titles(files), (QStringList{QStringLiteral("Folder"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    for (qsizetype i = 0; i < files.size(); ++i) {
        // findex is the position in the returned list, counted after hidden entries are dropped,
        // so it has no gaps.
        EXPECT_EQ(files[i]->findex, i);
        EXPECT_EQ(files[i]->state, 0);
        // The listing leaves the size at 0 even for b.txt, which holds four bytes.
        EXPECT_EQ(files[i]->size, 0);
        EXPECT_EQ(files[i]->kind, DetailKind::ntfs);
        EXPECT_TRUE(files[i]->canModify);
        EXPECT_EQ(files[i]->url.toLocalFile(), volume + QLatin1Char('/') + files[i]->title);
    }
    // A folder that does not exist gives an empty list, which a caller cannot tell from an empty
    // volume.
    EXPECT_TRUE(USBServices::getDiskFile(QUrl::fromLocalFile(root() + QStringLiteral("/nowhere"))).isEmpty());
}

TEST_F(NtfsMachine, RefreshReadsTheToolMountIntoTheRemountedRecordOnly)
{
    testsupport::writeFile(root() + QStringLiteral("/run/zentidy/NTFS/copied.txt"), "copied");
    const QList<USBModelsRef> volumes = USBServices::getNTFSInfo();
    // An ASSERT, because the rows below are reached by index and the refused rows 3 and 40 are
    // only out of range while the list has three entries, 0 to 2.
    ASSERT_EQ(volumes.size(), 3);
    // Rows outside the list are refused, never indexed.
    for (int row : {-1, 3, 40})
        EXPECT_EQ(USBServices::getNTFSFolderInfo(row, volumes), volumes);
    for (const USBModelsRef &v : volumes)
        EXPECT_TRUE(titles(v->files).isEmpty());
    // Keyed by device: the row of sdd1 gets the mount's listing, whatever row is selected.
    EXPECT_TRUE(USBServices::refreshRemounted(QStringLiteral("sdd1"), volumes));
    // The call returns only a bool; the listing arrives through the shared records, so the
    // caller's own list shows it. sdd1 is row 1 of sdb1, sdd1, sde1.
    EXPECT_EQ(titles(volumes[1]->files), QStringList{QStringLiteral("copied.txt")});
    // The URLs lead into the tool's mount and not to /media/tester/Old, where the desktop has the
    // same volume. removeChecked depends on that, since it leaves records outside the tool's mount
    // alone.
    EXPECT_TRUE(volumes[1]->files[0]->url.toLocalFile().startsWith(root() + QStringLiteral("/run/zentidy/NTFS/")));
    EXPECT_TRUE(titles(volumes[0]->files).isEmpty());
    // A device that no record carries is reported with false.
    EXPECT_FALSE(USBServices::refreshRemounted(QStringLiteral("sdz9"), volumes));
}

// What happens to one entry of the tool's mount between its listing and the
// delete of the checked entries.
struct RemovalCase {
    const char *name;
    bool checked;
    const char *meanwhile; // "", "rewrite", "replace", "swapForLink", "elsewhere"
    // Makes the entry a folder with one file inside instead of a plain file. The swapForLink step
    // needs this, as it removes a folder first.
    bool folder;
    bool goes;
    // How many entries the removal must report as no longer what was listed. A record outside the
    // mount is not counted here, so its case expects 0.
    int changed;
};

void PrintTo(const RemovalCase &c, std::ostream *os)
{
    *os << c.name;
}

class NtfsRemoval : public NtfsMachine, public ::testing::WithParamInterface<RemovalCase>
{};

// Lists the mount, checks the entry or leaves it, lets something happen to it, then deletes. The
// records carry what was seen at listing time, so the meanwhile step must stay between getDiskFile
// and removeChecked; done earlier, it would simply be listed as the present state.
TEST_P(NtfsRemoval, OnlyACheckedEntryStillAsListedGoes)
{
    const RemovalCase &c = GetParam();
    const QString mount = root() + QStringLiteral("/run/zentidy/NTFS");
    const QString outside = root() + QStringLiteral("/home/tester/Documents");
    testsupport::writeFile(outside + QStringLiteral("/thesis.txt"), "mine");
    const QString item = mount + QStringLiteral("/item");
    if (c.folder)
        testsupport::writeFile(item + QStringLiteral("/inside.txt"), "inside");
    else
        testsupport::writeFile(item, "listed");
    testsupport::writeFile(mount + QStringLiteral("/other.txt"), "other");

    QList<DetailInfoRef> files = USBServices::getDiskFile(QUrl::fromLocalFile(mount));
    ASSERT_EQ(titles(files), (QStringList{QStringLiteral("item"), QStringLiteral("other.txt")}));
    // state is the check mark: 1 is checked, 0 is how the listing leaves it. other.txt keeps its 0
    // throughout.
    files[0]->state = c.checked ? 1 : 0;

    const QString meanwhile = QString::fromUtf8(c.meanwhile);
    if (meanwhile == QLatin1String("rewrite")) {
        testsupport::writeFile(item, "written again, longer");
    } else if (meanwhile == QLatin1String("replace")) {
        // Name, size and bytes are the same afterwards, so a comparison of contents would not
        // notice; only what the file system records about the file can tell the new one from the
        // listed one.
        ASSERT_TRUE(QFile::remove(item));
        testsupport::writeFile(item, "listed");
    } else if (meanwhile == QLatin1String("swapForLink")) {
        ASSERT_TRUE(QDir(item).removeRecursively());
        // The link leads to the folder with thesis.txt, so a delete that followed it would lose a
        // file outside the mount.
        ASSERT_TRUE(QFile::link(outside, item));
    } else if (meanwhile == QLatin1String("elsewhere")) {
        // A record that points outside the mount is never acted on.
        files[0]->url = QUrl::fromLocalFile(outside + QStringLiteral("/thesis.txt"));
        // The remembered state is renewed to match the new target. Otherwise the record could be
        // refused for being out of date, and the case would not show that its place alone is
        // enough.
        files[0]->seen = SeenStat::of(outside + QStringLiteral("/thesis.txt"));
    }

    const USBServices::Removal done = USBServices::removeChecked(files);
    // exists() follows links and is false for a link whose target is gone, so isSymLink is asked
    // too. In the swapped case the link itself must still be there.
    EXPECT_EQ(QFileInfo::exists(item) || QFileInfo(item).isSymLink(), !c.goes);
    EXPECT_EQ(done.removed, c.goes ? 1 : 0);
    // The three counters are kept apart: a changed entry is neither removed nor failed, and the
    // record outside the mount appears in none of them.
    EXPECT_EQ(done.changed, c.changed);
    EXPECT_EQ(done.failed, 0);
    EXPECT_TRUE(QFile::exists(mount + QStringLiteral("/other.txt"))) << "an unchecked entry stays";
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/thesis.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, NtfsRemoval,
                         ::testing::Values(RemovalCase{"CheckedFile", true, "", false, true, 0},
                                           RemovalCase{"UncheckedFile", false, "", false, false, 0},
                                           RemovalCase{"CheckedFolder", true, "", true, true, 0},
                                           RemovalCase{"FileWrittenAgain", true, "rewrite", false, false, 1},
                                           RemovalCase{"FileReplacedBySameBytes", true, "replace", false, false, 1},
                                           RemovalCase{"FolderSwappedForALink", true, "swapForLink", true, false, 1},
                                           RemovalCase{"RecordOutsideTheMount", true, "elsewhere", false, false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NtfsMachine, RemovableVolumesOfAnyFileSystemWithTheirWritableFlag)
{
    // sdc and sde are removable disks; sdb is not.
    for (const char *disk : {"sdb", "sdc", "sde"}) {
        const QString d = QLatin1String(disk);
        testsupport::writeFile(root() + QStringLiteral("/sys/block/") + d + QStringLiteral("/removable"),
                               d == QLatin1String("sdb") ? "0\n" : "1\n");
        // The partition's folder lies inside its disk's folder, as in sysfs: sdc/sdc1/partition.
        // The removable flag exists on the disk only, so it has to be looked up one level above
        // the partition.
        testsupport::writeFile(
            root() + QStringLiteral("/sys/block/") + d + QLatin1Char('/') + d + QStringLiteral("1/partition"), "1\n");
    }
    testsupport::makeDir(root() + QStringLiteral("/sys/dev/block"));
    // These links lead from the device numbers in the mount table to the partition folders. sdd1,
    // with 8:49, gets none, so nothing marks it as removable and it stays out of the result.
    const QList<std::pair<const char *, const char *>> links{{"8:17", "sdb"}, {"8:33", "sdc"}, {"8:65", "sde"}};
    for (const auto &[numbers, disk] : links)
        ASSERT_TRUE(QFile::link(root() + QStringLiteral("/sys/block/") + QLatin1String(disk) + QLatin1Char('/')
                                    + QLatin1String(disk) + QStringLiteral("1"),
                                root() + QStringLiteral("/sys/dev/block/") + QLatin1String(numbers)));
    QStringList seen;
    for (const USBServices::RemovableVolume &v : USBServices::removableVolumes())
        seen << v.name + QLatin1Char('|') + v.description + QLatin1Char('|') + (v.writable ? "Yes" : "No");
    // sdb1 drops out because its disk says 0. The flag follows the mount options: sdc1 is mounted
    // rw and gives Yes, sde1 is ro and gives No.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("STICK|ExFAT|Yes"), QStringLiteral("My Disk|NTFS|No")}));
}

struct InstallCase {
    const char *name;
    // Absolute paths as on a real machine; the test puts the temporary root in front of each.
    QStringList files;
    bool ntfs;
    bool fuse;
};

void PrintTo(const InstallCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstallTest : public NtfsMachine, public ::testing::WithParamInterface<InstallCase>
{};

// The two answers are independent: LocalBuildNoFuse has the program without the device,
// OtherToolsOnly the device without the program. In the latter, ntfs-3g.probe shows that the
// program's name must match whole and not just at its start.
TEST_P(InstallTest, FindsDebiansNtfs3gAndTheFuseDevice)
{
    for (const QString &file : GetParam().files)
        testsupport::writeFile(root() + file, "x");
    EXPECT_EQ(USBServices::ntfsInstalled(), GetParam().ntfs);
    EXPECT_EQ(USBServices::fuseInstalled(), GetParam().fuse);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, InstallTest,
    ::testing::Values(
        InstallCase{"Nothing", {}, false, false},
        InstallCase{"Debian", {QStringLiteral("/usr/bin/ntfs-3g"), QStringLiteral("/dev/fuse")}, true, true},
        InstallCase{"LocalBuildNoFuse", {QStringLiteral("/usr/local/bin/ntfs-3g")}, true, false},
        InstallCase{
            "OtherToolsOnly", {QStringLiteral("/usr/bin/ntfs-3g.probe"), QStringLiteral("/dev/fuse")}, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
