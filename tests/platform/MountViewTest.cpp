#include "platform/MountView.h"

#include "support/MountSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

using MountView::Kind;

namespace {

// A desktop on btrfs: "/" is subvolume @, /home its sibling @home.
const QByteArray kSystem =
    "25 1 0:41 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=256,subvol=/@\n"
    "26 25 0:41 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=257,subvol=/@home\n";

// The system's mounts and the case's, and what each named mount is. Each
// case is judged on its table as listed and listed the other way round: the
// order of the table never decides.
struct KindCase {
    const char *name;
    QByteArray mounts;                                   // after kSystem
    std::vector<std::pair<const char *, Kind>> expected; // mount point, kind
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class MountViewKind : public ::testing::TestWithParam<KindCase>
{};

const char *nameOf(Kind kind)
{
    return kind == Kind::Volume ? "volume" : "view";
}

} // namespace

TEST_P(MountViewKind, VolumeOrViewInEitherOrder)
{
    QList<MountView::Line> table = MountView::parse(kSystem + GetParam().mounts);
    for (const char *order : {"as listed", "listed the other way round"}) {
        for (const auto &[point, kind] : GetParam().expected) {
            qsizetype index = -1;
            for (qsizetype i = 0; i < table.size(); ++i)
                if (table.at(i).mountPoint == point)
                    index = i;
            ASSERT_GE(index, 0) << point;
            EXPECT_EQ(nameOf(MountView::kindOf(table, index)), std::string(nameOf(kind))) << point << ", " << order;
        }
        std::reverse(table.begin(), table.end());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountViewKind,
    ::testing::Values(
        // Sibling subvolumes show no part of each other's tree.
        KindCase{
            "BtrfsSiblingSubvolumes",
            "27 25 0:41 /@cache /var/cache rw - btrfs /dev/nvme0n1p2 rw,subvolid=258,subvol=/@cache\n"
            "28 26 0:41 /@ada-cache /home/ada/.cache rw - btrfs /dev/nvme0n1p2 rw,subvolid=259,subvol=/@ada-cache\n",
            {{"/", Kind::Volume},
             {"/home", Kind::Volume},
             {"/var/cache", Kind::Volume},
             {"/home/ada/.cache", Kind::Volume}}},
        // "/@home2" lies beside "/@home", not in it.
        KindCase{"BtrfsSubvolumeWhoseNameStartsWithAnother",
                 "27 25 0:41 /@home2 /srv/home2 rw - btrfs /dev/nvme0n1p2 rw,subvolid=258,subvol=/@home2\n",
                 {{"/home", Kind::Volume}, {"/srv/home2", Kind::Volume}}},
        // The pool's top level holds every subvolume: each is shown twice.
        KindCase{"BtrfsTopLevelMountedToo",
                 "28 25 0:41 / /mnt/pool rw - btrfs /dev/nvme0n1p2 rw,subvolid=5,subvol=/\n",
                 {{"/mnt/pool", Kind::View}, {"/home", Kind::View}, {"/", Kind::View}}},
        KindCase{"BtrfsSubvolumeMountedASecondTime",
                 "29 25 0:41 /@home /srv/home rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n",
                 {{"/srv/home", Kind::View}, {"/home", Kind::View}, {"/", Kind::Volume}}},
        // A folder of @home bound elsewhere (a toolbox's $HOME).
        KindCase{"BtrfsFolderBound",
                 "30 25 0:41 /@home/ada /run/host/home/ada rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n",
                 {{"/run/host/home/ada", Kind::View}, {"/home", Kind::View}}},
        // A subvolume made inside the home's, bound or mounted by its name at
        // a cache: the same line either way.
        KindCase{"NestedSubvolumeAtACache",
                 "31 26 0:41 /@home/ada/Projects /home/ada/.cache rw - btrfs /dev/nvme0n1p2 "
                 "rw,subvolid=260,subvol=/@home/ada/Projects\n",
                 {{"/home/ada/.cache", Kind::View}, {"/home", Kind::View}, {"/", Kind::Volume}}},
        KindCase{"SubvolumeNestedTwoDeepAtATrash",
                 "31 26 0:41 /@home/ada/Projects/old /home/ada/.local/share/Trash/files rw - btrfs /dev/nvme0n1p2 "
                 "rw,subvolid=261,subvol=/@home/ada/Projects/old\n",
                 {{"/home/ada/.local/share/Trash/files", Kind::View}}},
        // A nested subvolume whose parent nobody mounts is shown once.
        KindCase{"NestedSubvolumeOfAnUnmountedOne",
                 "31 26 0:41 /@data/cache /home/ada/.cache rw - btrfs /dev/nvme0n1p2 "
                 "rw,subvolid=262,subvol=/@data/cache\n",
                 {{"/home/ada/.cache", Kind::Volume}, {"/home", Kind::Volume}}},
        // openSUSE's layout on a second disk: its "/" is a snapshot inside
        // the mounted @/.snapshots; @/home lies beside both.
        KindCase{"BtrfsSnapshotInsideAMountedSubvolume",
                 "32 25 0:42 /@/.snapshots/1/snapshot /mnt/suse rw - btrfs /dev/sda2 "
                 "rw,subvolid=268,subvol=/@/.snapshots/1/snapshot\n"
                 "33 32 0:42 /@/.snapshots /mnt/suse/.snapshots rw - btrfs /dev/sda2 "
                 "rw,subvolid=267,subvol=/@/.snapshots\n"
                 "34 32 0:42 /@/home /mnt/suse/home rw - btrfs /dev/sda2 rw,subvolid=264,subvol=/@/home\n",
                 {{"/mnt/suse", Kind::View}, {"/mnt/suse/.snapshots", Kind::View}, {"/mnt/suse/home", Kind::Volume}}},
        KindCase{"PartitionOfItsOwn",
                 "40 26 8:17 / /home/ada/Documents rw,relatime - ext4 /dev/sdb1 rw\n",
                 {{"/home/ada/Documents", Kind::Volume}}},
        KindCase{"TwoPartitionsEachAtItsRoot",
                 "40 26 8:17 / /home/ada/Documents rw - ext4 /dev/sdb1 rw\n"
                 "41 26 8:33 / /home/ada/.cache rw - ext4 /dev/sdc1 rw\n",
                 {{"/home/ada/Documents", Kind::Volume}, {"/home/ada/.cache", Kind::Volume}}},
        // Documents' partition mounted again at a cache and a trash (and
        // Documents mounted again after: the cache's line then comes first).
        KindCase{"PartitionAtThreePlaces",
                 "41 26 8:17 / /home/ada/.cache rw,relatime - ext4 /dev/sdb1 rw\n"
                 "42 26 8:17 / /home/ada/.local/share/Trash/files rw,relatime - ext4 /dev/sdb1 rw\n"
                 "43 26 8:17 / /home/ada/Documents rw,relatime - ext4 /dev/sdb1 rw\n",
                 {{"/home/ada/.cache", Kind::View},
                  {"/home/ada/.local/share/Trash/files", Kind::View},
                  {"/home/ada/Documents", Kind::View}}},
        KindCase{"WholePartitionAtACacheAFolderOfItAtDocuments",
                 "41 26 8:17 / /home/ada/.cache rw - ext4 /dev/sdb1 rw\n"
                 "42 26 8:17 /docs /home/ada/Documents rw - ext4 /dev/sdb1 rw\n",
                 {{"/home/ada/.cache", Kind::View}, {"/home/ada/Documents", Kind::View}}},
        KindCase{"FolderOfAPartitionAtATrash",
                 "40 26 8:17 / /home/ada/Documents rw - ext4 /dev/sdb1 rw\n"
                 "42 26 8:17 /proj /home/ada/.local/share/Trash rw - ext4 /dev/sdb1 rw\n",
                 {{"/home/ada/.local/share/Trash", Kind::View}, {"/home/ada/Documents", Kind::View}}},
        KindCase{"TheSamePartitionRootOnAnotherDevice",
                 "40 26 8:17 / /home/ada/Documents rw - ext4 /dev/sdb1 rw\n"
                 "41 26 8:33 / /home/ada/.cache rw - ext4 /dev/sdc1 rw\n"
                 "42 26 8:49 /docs /srv/docs rw - ext4 /dev/sdd1 rw\n",
                 {{"/home/ada/Documents", Kind::Volume}, {"/home/ada/.cache", Kind::Volume}}},
        KindCase{"Tmpfs", "50 25 0:50 / /tmp rw,nosuid - tmpfs tmpfs rw\n", {{"/tmp", Kind::Volume}}},
        KindCase{"TmpfsBoundAgainWhole",
                 "50 25 0:50 / /tmp rw,nosuid - tmpfs tmpfs rw\n"
                 "51 25 0:50 / /home/ada/.thumbnails rw,nosuid - tmpfs tmpfs rw\n",
                 {{"/tmp", Kind::View}, {"/home/ada/.thumbnails", Kind::View}}},
        KindCase{
            "OverlayAndFuseViews",
            "52 26 0:52 / /home/ada/.var rw - overlay overlay rw,lowerdir=/l,upperdir=/home/ada/Documents,workdir=/w\n"
            "53 26 0:53 / /home/ada/.local/share/Trash/info rw,nosuid - fuse.bindfs /home/ada/Documents rw\n"
            "54 26 0:54 / /home/ada/mirror rw,nosuid - fuse /home/ada/Documents rw,user_id=0\n"
            "56 25 0:56 / /media/ada/pack rw,nosuid - fuse.squashfuse pack.sqfs rw\n",
            {{"/home/ada/.var", Kind::View},
             {"/home/ada/.local/share/Trash/info", Kind::View},
             {"/home/ada/mirror", Kind::View},
             {"/media/ada/pack", Kind::View}}},
        KindCase{"Fuseblk",
                 "55 25 0:55 / /media/ada/WIN rw,nosuid - fuseblk /dev/sdc1 rw,user_id=0,allow_other\n",
                 {{"/media/ada/WIN", Kind::Volume}}},
        // A blank in a subvolume's name, escaped in both fields.
        KindCase{
            "EscapedSubvolumeName",
            "60 25 0:41 /my\\040vol /srv/my\\040vol rw - btrfs /dev/nvme0n1p2 rw,subvolid=300,subvol=/my\\040vol\n",
            {{"/srv/my vol", Kind::Volume}}},
        // An older kernel's btrfs lines say no subvol=.
        KindCase{"BtrfsWithoutSubvolOption", "70 25 0:70 / /data rw - btrfs /dev/sdd rw\n", {{"/data", Kind::Volume}}},
        KindCase{"BtrfsWithoutSubvolOptionAndAFolderOfItBound",
                 "70 25 0:70 / /data rw - btrfs /dev/sdd rw\n"
                 "71 25 0:70 /sub /data2 rw - btrfs /dev/sdd rw\n",
                 {{"/data", Kind::View}, {"/data2", Kind::View}}}),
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
    EXPECT_EQ(MountView::unescape("a\\134b\\011c\\012d"), "a\\b\tc\nd");
    EXPECT_EQ(MountView::unescape("trailing\\04"), "trailing\\04");
    EXPECT_EQ(MountView::unescape("not\\9octal"), "not\\9octal");
}

// The way from a mount up to the anchor's: the first view met, none, or a
// mount the table does not know.
TEST(MountView, TheFirstViewOnTheWay)
{
    const QList<MountView::Line> table =
        MountView::parse(kSystem
                         + "40 26 8:17 / /home/ada/Documents rw - ext4 /dev/sdb1 rw\n"
                           "41 26 8:33 / /home/ada/.local/share/Trash rw - ext4 /dev/sdc1 rw\n"
                           "42 41 8:49 /proj /home/ada/.local/share/Trash/files rw - ext4 /dev/sdd1 rw\n"
                           "43 41 0:50 / /home/ada/.local/share/Trash/info rw - tmpfs tmpfs rw\n"
                           "44 42 0:51 / /home/ada/.local/share/Trash/files/old rw - tmpfs tmpfs rw\n");
    const auto indexOf = [&](const char *point) {
        for (qsizetype i = 0; i < table.size(); ++i)
            if (table.at(i).mountPoint == point)
                return i;
        return qsizetype(-2);
    };
    const qsizetype files = indexOf("/home/ada/.local/share/Trash/files");
    // The trash's files/ (a folder of another partition) below the home.
    EXPECT_EQ(MountView::viewOnTheWay(table, 42, 26), files);
    // A volume of its own inside that view: the view above it is met.
    EXPECT_EQ(MountView::viewOnTheWay(table, 44, 26), files);
    // A tmpfs on the trash's own partition, and Documents' partition: volumes all the way.
    EXPECT_EQ(MountView::viewOnTheWay(table, 43, 26), std::nullopt);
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
