/*
 * Checks which mounts are offered as drives and what is reported about each. Every test builds a
 * small copy of the system's files under a temporary folder and gives that folder to Volumes as
 * its root, so the machine's own mounts play no part. The mount list comes from
 * proc/self/mountinfo, removability from sys, labels from dev/disk, and sizes either from
 * FakeCapacityVolumes or, in the last test, from a real statvfs call.
 */
#include "platform/Volumes.h"

#include "platform/HostFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using hostfixtures::FakeCapacityVolumes;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// A desktop's mounts: pseudo file systems, the system disk, a second mount
// of it, an EFI partition, a snap image, a USB stick with a blank and a
// backslash in its name, a network share and a user's runtime folder.
const QByteArray kMountinfo = "21 27 0:20 / /proc rw,relatime shared:13 - proc proc rw\n"
                              "22 27 0:21 / /sys rw,relatime shared:2 - sysfs sysfs rw\n"
                              "23 27 0:6 / /dev rw,relatime shared:3 - devtmpfs udev rw,size=8000000k\n"
                              "24 27 0:22 / /run rw,nosuid - tmpfs tmpfs rw,size=1600000k\n"
                              "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
                              "30 27 8:1 / /boot/efi rw,relatime shared:4 - vfat /dev/sda1 rw\n"
                              "31 27 7:0 / /snap/core/1 ro,nodev shared:5 - squashfs /dev/loop0 ro\n"
                              "32 27 8:2 / /mnt/srv-again rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                              "40 24 0:45 / /run/user/1000 rw,nosuid shared:6 - tmpfs tmpfs rw\n"
                              "41 27 8:17 / /run/media/ada/USB\\040STICK\\134x rw,nosuid shared:7 - vfat /dev/sdb1 rw\n"
                              "42 27 0:50 / /mnt/share rw,relatime shared:8 - cifs //nas/share rw\n"
                              "43 27 0:51 / /home/ada/tmp\\011tab rw - ext4 /dev/sdc1 rw\n";

// Lays out a disk and its partition as sysfs does: the partition's folder lies inside the disk's,
// and dev/block links a number such as 8:17 to the partition. The removable flag exists only on
// the disk, so a reader that follows the link has to go one folder up to find it.
void writeBlockDevice(const QString &root, const QString &majorMinor, const QString &disk, const QString &partition,
                      bool removable)
{
    const QString diskDir = root + "/sys/devices/virtual/" + disk;
    writeFile(diskDir + "/removable", removable ? "1\n" : "0\n");
    writeFile(diskDir + '/' + partition + "/partition", "1\n");
    // QFile::link() does not create missing parent folders.
    makeDir(root + "/sys/dev/block");
    ASSERT_TRUE(QFile::link(diskDir + '/' + partition, root + "/sys/dev/block/" + majorMinor));
}

} // namespace

TEST(Volumes, ListsDrivesWithTheStartupVolumeFirst)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/self/mountinfo"), kMountinfo);
    const Volumes volumes(root.path());
    const auto shown = volumes.mountedVolumePaths(true);
    ASSERT_TRUE(shown.has_value());
    // The root comes first though it is the fifth line of the table; the rest keep its order. Gone
    // are the pseudo file systems, the EFI partition, the snap image and /mnt/srv-again, whose
    // device 8:2 is already shown as the root. Octal escapes are decoded: \040 is a blank, \134 a
    // backslash and \011 a tab.
    EXPECT_EQ(*shown, (QStringList{"/", "/run/media/ada/USB STICK\\x", "/mnt/share", "/home/ada/tmp\ttab"}));

    const auto all = volumes.mountedVolumePaths(false);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->first(), QStringLiteral("/"));
    // Unfiltered, each of the twelve lines counts, the second mount of 8:2 included.
    EXPECT_EQ(all->size(), 12);
    EXPECT_TRUE(all->contains("/proc"));
    EXPECT_TRUE(all->contains("/mnt/srv-again"));
}

TEST(Volumes, AContainersOverlayRootLeadsAndItsBindMountsAreHidden)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/self/mountinfo"),
              "600 500 0:60 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
              "601 600 0:61 / /proc rw - proc proc rw\n"
              "610 600 8:1 /var/lib/docker/containers/ab/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
              "611 600 8:1 /var/lib/docker/volumes/data/_data /data rw - ext4 /dev/sda1 rw\n"
              "612 600 8:16 /@media /srv/media rw - btrfs /dev/sdb rw,subvol=/@media\n"
              // a folder of a btrfs subvolume bound in: a view, whatever the file system
              "613 600 8:32 /@vols/box /box rw - btrfs /dev/sdc rw,subvol=/@vols\n"
              // a FUSE view of a folder on a drive
              "614 600 0:70 / /mnt/mirror rw - fuse.bindfs /dev/sdd1 rw\n");
    const auto shown = Volumes(root.path()).mountedVolumePaths();
    ASSERT_TRUE(shown.has_value());
    // The root stays although its source is no device. /etc/hosts and /data show a folder inside
    // an ext4 file system, so they are bind mounts. For btrfs the mount's root is compared with
    // its subvol option: /@media equals it and is a whole volume, while /@vols/box lies below
    // /@vols and is only a view.
    EXPECT_EQ(*shown, (QStringList{"/", "/srv/media"}));
}

TEST(Volumes, NoMountinfoIsNoAnswer)
{
    QTemporaryDir root;
    // No value, as opposed to an empty list: the mounts could not be read, which is not the same
    // as having none.
    EXPECT_FALSE(Volumes(root.path()).mountedVolumePaths().has_value());
    EXPECT_FALSE(Volumes(root.path()).resourceValue("/", Volumes::Resource::Name).has_value());
}

TEST(Volumes, ReadsEachResourceOfAVolume)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/self/mountinfo"), kMountinfo);
    writeBlockDevice(root.path(), "8:2", "sda", "sda2", false);
    writeBlockDevice(root.path(), "8:17", "sdb", "sdb1", true);
    makeDir(root.filePath("dev/disk/by-label"));
    // The label is the link's name, with the blank written as \x20, and the device is its target.
    // No dev/sda2 exists under this root, so the match has to work from where the link points,
    // without opening it.
    ASSERT_TRUE(QFile::link("../../sda2", root.filePath("dev/disk/by-label/Main\\x20Disk")));
    FakeCapacityVolumes volumes(root.path());
    // Only the root gets figures; other paths behave as if statvfs had failed.
    volumes.figures.insert("/", {500'000'000'000, 125'000'000'000, std::nullopt});
    using R = Volumes::Resource;

    EXPECT_EQ(volumes.resourceValue("/", R::Name), QVariant(QStringLiteral("Main Disk")));
    EXPECT_EQ(volumes.resourceValue("/", R::TotalCapacity), QVariant(qint64(500'000'000'000)));
    EXPECT_EQ(volumes.resourceValue("/", R::AvailableCapacity), QVariant(qint64(125'000'000'000)));
    EXPECT_EQ(volumes.resourceValue("/", R::IsRemovable), QVariant(false));
    EXPECT_EQ(volumes.resourceValue("/", R::IsLocal), QVariant(true));
    EXPECT_EQ(volumes.iconName("/"), QStringLiteral("drive-harddisk"));

    const QString stick = QStringLiteral("/run/media/ada/USB STICK\\x");
    // No label link leads to sdb1, so the name is the last part of the mount path.
    EXPECT_EQ(volumes.resourceValue(stick, R::Name), QVariant(QStringLiteral("USB STICK\\x")));
    EXPECT_EQ(volumes.resourceValue(stick, R::IsRemovable), QVariant(true));
    EXPECT_EQ(volumes.iconName(stick), QStringLiteral("drive-removable-media"));
    // statvfs failing is a failed read.
    EXPECT_FALSE(volumes.resourceValue(stick, R::TotalCapacity).has_value());

    EXPECT_EQ(volumes.resourceValue("/mnt/share", R::IsLocal), QVariant(false));
    // A network share has no entry under sys/dev/block; that reads as not removable, not as a
    // failed read.
    EXPECT_EQ(volumes.resourceValue("/mnt/share", R::IsRemovable), QVariant(false));
    EXPECT_EQ(volumes.iconName("/mnt/share"), QStringLiteral("folder-remote"));

    // A path that is no mount point has no value, not even a name made from the path.
    EXPECT_FALSE(volumes.resourceValue("/not/mounted", R::Name).has_value());
}

TEST(Volumes, AsksStatvfsUnderTheRoot)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/self/mountinfo"), "27 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    // The plain class this time: "/" is looked up below the root, so the figures are those of the
    // file system holding the temporary folder. They differ between machines, so only their sign
    // and order can be checked.
    const Volumes volumes(root.path());
    const auto total = volumes.resourceValue("/", Volumes::Resource::TotalCapacity);
    const auto available = volumes.resourceValue("/", Volumes::Resource::AvailableCapacity);
    ASSERT_TRUE(total && available);
    EXPECT_GT(total->toLongLong(), 0);
    EXPECT_LE(available->toLongLong(), total->toLongLong());
}
