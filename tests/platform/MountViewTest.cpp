#include "platform/MountView.h"

#include "support/MountSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using MountView::Kind;

namespace {

// The mounts of one machine, in mountinfo order: each case names the mount
// point it asks about.
const QByteArray kTable =
    // the system: a btrfs "/" of subvolume @, /home its subvolume @home
    "25 1 0:41 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=256,subvol=/@\n"
    "26 25 0:41 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=257,subvol=/@home\n"
    "27 25 0:41 /@cache /var/cache rw - btrfs /dev/nvme0n1p2 rw,subvolid=258,subvol=/@cache\n"
    // the pool's top level for snapshots, and @home mounted a second time
    "28 25 0:41 / /mnt/pool rw - btrfs /dev/nvme0n1p2 rw,subvolid=5,subvol=/\n"
    "29 25 0:41 /@home /srv/home rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
    // a folder of @home bound elsewhere (toolbox's $HOME), and one of the top level
    "30 25 0:41 /@home/ada /run/host/home/ada rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
    "31 25 0:41 /@home/ada/Documents /home/ada/.cache rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
    // an ext4 partition for Documents, bound again whole at the trash, and a folder of it
    "40 26 8:17 / /home/ada/Documents rw,relatime - ext4 /dev/sdb1 rw\n"
    "41 26 8:17 / /home/ada/.local/share/Trash/files rw,relatime - ext4 /dev/sdb1 rw\n"
    "42 26 8:17 /proj /home/ada/.local/share/Trash rw,relatime - ext4 /dev/sdb1 rw\n"
    // tmpfs, a second tmpfs mount of the same one, an overlay, FUSE views and an NTFS volume
    "50 25 0:50 / /tmp rw,nosuid - tmpfs tmpfs rw\n"
    "51 25 0:50 / /home/ada/.thumbnails rw,nosuid - tmpfs tmpfs rw\n"
    "52 26 0:52 / /home/ada/.var rw - overlay overlay rw,lowerdir=/l,upperdir=/home/ada/Documents,workdir=/w\n"
    "53 26 0:53 / /home/ada/.local/share/Trash/info rw,nosuid - fuse.bindfs /home/ada/Documents rw\n"
    "54 26 0:54 / /home/ada/mirror rw,nosuid - fuse /home/ada/Documents rw,user_id=0\n"
    "55 25 0:55 / /media/ada/WIN rw,nosuid - fuseblk /dev/sdc1 rw,user_id=0,allow_other\n"
    "56 25 0:56 / /media/ada/pack rw,nosuid - fuse.squashfuse pack.sqfs rw\n"
    // a blank in a subvolume's name, escaped in both fields
    "60 25 0:41 /my\\040vol /srv/my\\040vol rw - btrfs /dev/nvme0n1p2 rw,subvolid=300,subvol=/my\\040vol\n"
    // an older kernel's btrfs line without subvol=, and a second mount of "/"'s ext4
    "70 25 0:70 / /data rw - btrfs /dev/sdd rw\n"
    "71 25 0:70 /sub /data2 rw - btrfs /dev/sdd rw\n"
    "80 25 254:1 / /mnt/disk rw - ext4 /dev/vdb rw\n"
    "81 25 254:1 / /mnt/disk-again rw - ext4 /dev/vdb rw\n";

struct KindCase {
    const char *name;
    const char *mountPoint;
    Kind kind;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class MountViewKind : public ::testing::TestWithParam<KindCase>
{};

} // namespace

TEST_P(MountViewKind, VolumeOrView)
{
    const QList<MountView::Line> table = MountView::parse(kTable);
    qsizetype index = -1;
    for (qsizetype i = 0; i < table.size(); ++i)
        if (table.at(i).mountPoint == GetParam().mountPoint)
            index = i;
    ASSERT_GE(index, 0) << GetParam().mountPoint;
    EXPECT_EQ(MountView::kindOf(table, index), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, MountViewKind,
                         ::testing::Values(KindCase{"BtrfsRootSubvolume", "/", Kind::Volume},
                                           KindCase{"BtrfsHomeSubvolume", "/home", Kind::Volume},
                                           KindCase{"BtrfsCacheSubvolume", "/var/cache", Kind::Volume},
                                           KindCase{"BtrfsTopLevel", "/mnt/pool", Kind::Volume},
                                           KindCase{"BtrfsSubvolumeMountedASecondTime", "/srv/home", Kind::View},
                                           KindCase{"BtrfsFolderBound", "/run/host/home/ada", Kind::View},
                                           KindCase{"BtrfsFolderBoundAtACache", "/home/ada/.cache", Kind::View},
                                           KindCase{"PartitionOfItsOwn", "/home/ada/Documents", Kind::Volume},
                                           KindCase{"PartitionBoundAgainWhole", "/home/ada/.local/share/Trash/files",
                                                    Kind::View},
                                           KindCase{"PartitionFolderBound", "/home/ada/.local/share/Trash", Kind::View},
                                           KindCase{"Tmpfs", "/tmp", Kind::Volume},
                                           KindCase{"TmpfsBoundAgainWhole", "/home/ada/.thumbnails", Kind::View},
                                           KindCase{"Overlay", "/home/ada/.var", Kind::View},
                                           KindCase{"Bindfs", "/home/ada/.local/share/Trash/info", Kind::View},
                                           KindCase{"PlainFuse", "/home/ada/mirror", Kind::View},
                                           KindCase{"Fuseblk", "/media/ada/WIN", Kind::Volume},
                                           KindCase{"Squashfuse", "/media/ada/pack", Kind::View},
                                           KindCase{"EscapedSubvolumeName", "/srv/my vol", Kind::Volume},
                                           KindCase{"BtrfsWithoutSubvolOptionAtItsRoot", "/data", Kind::Volume},
                                           KindCase{"BtrfsWithoutSubvolOptionBound", "/data2", Kind::View},
                                           KindCase{"Ext4FirstMount", "/mnt/disk", Kind::Volume},
                                           KindCase{"Ext4SecondMount", "/mnt/disk-again", Kind::View}),
                         [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

TEST(MountView, ParsesAndUnescapesALine)
{
    const auto line = MountView::parseLine("41 27 8:17 /a\\040b /run/media/ada/USB\\040STICK rw,nosuid shared:7 "
                                           "master:2 - vfat /dev/sdb1 rw,fmask=0022\n");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->id, 41u);
    EXPECT_EQ(line->parent, 27u);
    EXPECT_EQ(line->majorMinor, "8:17");
    EXPECT_EQ(line->root, "/a b");
    EXPECT_EQ(line->mountPoint, "/run/media/ada/USB STICK");
    EXPECT_EQ(line->options, "rw,nosuid");
    EXPECT_EQ(line->type, "vfat");
    EXPECT_EQ(line->source, "/dev/sdb1");
    EXPECT_EQ(line->superOptions, "rw,fmask=0022");
    EXPECT_FALSE(MountView::parseLine("41 27 8:17 / /x rw").has_value());
    EXPECT_FALSE(MountView::parseLine("").has_value());
    EXPECT_EQ(MountView::unescape("trailing\\04"), "trailing\\04");
    EXPECT_EQ(MountView::unescape("not\\9octal"), "not\\9octal");
}

// The way from a mount up to the anchor's: the first view met, none, or a
// mount the table does not know.
TEST(MountView, TheFirstViewOnTheWay)
{
    const QList<MountView::Line> table = MountView::parse(kTable);
    const auto indexOf = [&](const char *point) {
        for (qsizetype i = 0; i < table.size(); ++i)
            if (table.at(i).mountPoint == point)
                return i;
        return qsizetype(-2);
    };
    // The trash's files/ (a second mount of Documents' partition) below the home.
    EXPECT_EQ(MountView::viewOnTheWay(table, 41, 26), indexOf("/home/ada/.local/share/Trash/files"));
    // Documents' own partition below the home: a volume all the way.
    EXPECT_EQ(MountView::viewOnTheWay(table, 40, 26), std::nullopt);
    // The home itself is the anchor's mount: nothing to judge.
    EXPECT_EQ(MountView::viewOnTheWay(table, 26, 26), std::nullopt);
    // From "/" up, the namespace's root ends the way.
    EXPECT_EQ(MountView::viewOnTheWay(table, 40, 0), std::nullopt);
    EXPECT_EQ(MountView::viewOnTheWay(table, 999, 26), -1);
}

// The table a question reads is the one in force: a mount made or undone
// since the last question shows.
TEST(MountView, TheTableReadFollowsEachChange)
{
    if (const std::string missing = MountSet::unavailable(MountSet::Kind::Tmpfs); !missing.empty())
        GTEST_SKIP() << missing;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray point = QFile::encodeName(tmp.path());
    const auto holds = [&point] {
        const auto table = MountView::readTable();
        EXPECT_TRUE(table.has_value());
        for (const MountView::Line &line : table.value_or(QList<MountView::Line>()))
            if (line.mountPoint == point)
                return true;
        return false;
    };
    EXPECT_FALSE(holds());
    MountSet mounts;
    ASSERT_TRUE(mounts.tmpfs(tmp.path()));
    EXPECT_TRUE(holds());
    mounts.release(tmp.path());
    EXPECT_FALSE(holds());
}
