/*
 * Checks the trash scan on trash folders laid out under a temporary root: which volumes get a
 * category, which entries are listed and what they measure. Unlike the junk scan, this one hands
 * back the feature record itself, with volume categories appended and details and sizes filled in,
 * together with a grand total. Tests therefore mount volumes and fill their trash first, then scan
 * and read the delivered record. The current Paths and Volumes are pointers shared by the whole
 * process, so a test that sets them itself also has to clear them. Some tests run under both path
 * tables, while those on the two-folder trash of Linux use that layout alone.
 */
#include "JunkFixtures.h"

#include "engines/scanners/TrashBinService.h"

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::writeSized;

namespace {

// What one trash scan reported.
struct TrashLog {
    // One entry per share callback, kept apart so that the number of shares can be checked as well
    // as their sum.
    std::vector<float> shares;
    int singleDones = 0;
    int progress = 0;
    int doneCalls = 0;
    FeatureInfo feature;
    // Starts at -1 so that a delivered total of 0 can be told from no delivery.
    qint64 total = -1;
    std::optional<int> stateAtDone;
};

class TrashBinTest : public JunkHomeByTable
{
protected:
    // The user's trash folder of this layout.
    QString userTrash() const
    {
        // On Linux the items lie in the "files" subfolder of the trash, on macOS directly in the
        // trash folder.
        return paths->table() == Paths::Table::MacOS ? home(".Trash") : home(".local/share/Trash/files");
    }

    // Feature id 5 with a single category titled "Trash", standing for what the registry supplies.
    // Volume categories are expected after it, from index 1 on.
    FeatureInfo trashFeature() const { return junkFeature(5, {{CategoryKind::Clean, 1, {userTrash()}, {}, "Trash"}}); }

    // Where items of the current user lie on a volume of this layout (in the fixture).
    QString volumeTrash(const QString &volume) const { return paths->volumeTrashFolders(volume, getuid()).first(); }

    std::shared_ptr<TrashLog> scan(const FeatureInfo &feature, const QString &version = "pro")
    {
        // The callbacks share ownership of the log, so it stays valid even if one of them runs
        // after the wait below has given up.
        auto log = std::make_shared<TrashLog>();
        const auto queue = DispatchQueue::create("scanDispatch", DispatchQueue::Attribute::Concurrent);
        // Capturing by value copies the feature and the version, which are references into the
        // caller, so the queued work does not depend on their lifetime.
        queue->async([=] {
            TrashBinService::scanTrashBin(
                feature, version, [log](const QString &, qint64) { log->progress += 1; },
                [log](float s) { log->shares.push_back(s); }, [log](qint64, qint64) { log->singleDones += 1; },
                [log, id = feature.finder](const FeatureInfo &f, qint64 total) {
                    log->stateAtDone = Service::ScanStatus::value(id);
                    log->feature = f;
                    log->total = total;
                    log->doneCalls += 1;
                },
                queue);
        });
        // EXPECT is used because ASSERT cannot leave a function that returns a value. On a timeout
        // the log comes back with doneCalls still 0.
        EXPECT_TRUE(testsupport::spinUntil([&] { return log->doneCalls > 0; }));
        // Spins a little longer so that a second done would still be counted.
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(30));
        return log;
    }

    static float sum(const std::vector<float> &v)
    {
        float s = 0;
        for (float x : v)
            s += x;
        return s;
    }
};

} // namespace

TEST_P(TrashBinTest, EveryQualifyingVolumeGetsACategoryAfterTheRegistrys)
{
    // The user's trash holds 10 + 20 + 5 = 35 bytes in three top-level entries, the folder being
    // measured with its contents.
    writeSized(userTrash() + "/old.txt", 10);
    writeSized(userTrash() + "/Folder/inner", 20);
    writeSized(userTrash() + "/.DS_Store", 5);
    // Only the vfat and exfat volumes mounted with true qualify. Data (ext4, false) and Mac Disk
    // (hfsplus, true) must get no category, so their 7-byte files must not show up in the total.
    const QString a = mount("USB A", "vfat", true);
    const QString b = mount("USB B", "exfat", true);
    const QString fixed = mount("Data", "ext4", false);
    const QString mac = mount("Mac Disk", "hfsplus", true);
    writeSized((volumeTrash(a)) + "/report.pdf", 100);
    writeSized((volumeTrash(b)) + "/b.bin", 1000);
    writeSized((volumeTrash(fixed)) + "/never", 7);
    writeSized((volumeTrash(mac)) + "/never", 7);

    auto log = scan(trashFeature());
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
    // The trash scan reports its categories only through the delivered record, so the singleDone
    // callback stays unused.
    EXPECT_EQ(log->singleDones, 0);
    const QList<CategoryInfo> &cats = log->feature.categoryInfo;
    ASSERT_EQ(cats.size(), 3);
    EXPECT_EQ(cats[0].title, "Trash");
    EXPECT_EQ(cats[1].title, "USB A");
    EXPECT_EQ(cats[2].title, "USB B");
    // Added categories are numbered on from the registry's, with finder equal to the position.
    // categoryURL must grow in step with categoryInfo, since entry i of one belongs to entry i of
    // the other.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(cats[i].finder, i);
        EXPECT_EQ(cats[i].type, CategoryKind::OtherDiskTrashBins);
        EXPECT_EQ(cats[i].image, "SystemTrash");
        EXPECT_EQ(cats[i].state, 0);
        EXPECT_EQ(log->feature.categoryURL[i].finder, i);
        EXPECT_EQ(log->feature.categoryURL[i].icon, "SystemTrash");
    }
    EXPECT_EQ(cats[0].size, 35) << "every top-level entry of the user's trash, dot-named too, each measured whole";
    EXPECT_EQ(cats[0].details.size(), 3);
    EXPECT_EQ(cats[1].size, 100);
    EXPECT_EQ(cats[2].size, 1000);
    // 35 from the user's trash plus 100 and 1000 from the two sticks.
    EXPECT_EQ(log->total, 1135);
    // Each of the three walked categories takes an equal share, whatever its size.
    ASSERT_EQ(log->shares.size(), 3u);
    for (float s : log->shares)
        EXPECT_FLOAT_EQ(s, 1.0f / 3.0f);
}

TEST_P(TrashBinTest, OnlyTheCurrentUsersTrashOnAVolumeIsListed)
{
    const QString v = mount("STICK", "vfat", true);
    const QString mine = (volumeTrash(v));
    writeSized(mine + "/report.pdf", 11);
    writeSized(mine + "/.hidden", 3);
    writeSized(mine + "/Old/notes.txt", 5);
    // another account's trash on the same volume
    const QString other = paths->table() == Paths::Table::MacOS ? onDisk(v) + "/.Trashes/4242/theirs"
                                                                : onDisk(v) + "/.Trash-4242/files/theirs";
    // Large on purpose: the current user's entries come to 19 bytes, so a foreign item let in
    // would be obvious.
    writeSized(other, 1000);
    auto log = scan(junkFeature(5, {{CategoryKind::Clean, 1, {userTrash()}, {}, "Trash"}}));
    ASSERT_EQ(log->feature.categoryInfo.size(), 2);
    const CategoryInfo &stick = log->feature.categoryInfo[1];
    const auto found = byPath(stick.details, mine);
    EXPECT_EQ(found.keys(), (QStringList{".hidden", "Old", "report.pdf"}));
    EXPECT_EQ(found["Old"]->size, 5);
    // 11 for the report, 3 for the hidden file and 5 for the folder Old.
    EXPECT_EQ(stick.size, 19);
    for (qsizetype i = 0; i < stick.details.size(); ++i)
        EXPECT_EQ(stick.details[i]->findex, i);
}

TEST_P(TrashBinTest, AVolumeNamedLikeACategoryOrAnotherVolumeGetsNone)
{
    // Has the same title as the registry's category, so no second "Trash" may appear.
    mount("Trash", "vfat", true);
    mount("Twin", "vfat", true);
    // Path of the first Twin, spelled out for each layout.
    const QString extra = paths->table() == Paths::Table::MacOS ? "/Volumes/Twin" : "/media/tester/Twin";
    // a second volume of the same name, mounted elsewhere
    const QString second = mount("x/Twin", "vfat", true);
    // Guards the setup: both volumes must end in the same name, or the test would not reach the
    // duplicate rule.
    ASSERT_TRUE(second.endsWith("/Twin"));
    writeSized((volumeTrash(extra)) + "/a", 4);
    auto log = scan(trashFeature());
    QStringList titles;
    for (const auto &c : log->feature.categoryInfo)
        titles.append(c.title);
    // Titles stay unique: the volume called Trash and one of the two Twins are dropped.
    EXPECT_EQ(titles, (QStringList{"Trash", "Twin"}));
    EXPECT_NEAR(sum(log->shares), 1.0f, 1e-5) << "a share per category that is walked";
}

// A qualifying volume without a trash folder still gets its category, with no details and size 0.
TEST_P(TrashBinTest, MissingTrashFoldersEndEmpty)
{
    mount("Empty", "vfat", true);
    auto log = scan(trashFeature());
    ASSERT_EQ(log->doneCalls, 1);
    ASSERT_EQ(log->feature.categoryInfo.size(), 2);
    for (const auto &c : log->feature.categoryInfo) {
        EXPECT_TRUE(c.details.isEmpty());
        EXPECT_EQ(c.size, 0);
    }
    EXPECT_EQ(log->total, 0);
}

// A freedesktop trash holds each trashed item twice: its entry in "files"
// and its description in "info". The registry names both folders of the
// user's trash; the scan lists each item once, by its entry.
TEST(TrashBinLinux, EachTrashedItemIsListedOnceByItsEntry)
{
    QTemporaryDir tmp;
    const Paths paths = Paths::forRoot(tmp.path(), Paths::Table::Linux, QStringLiteral("tester"));
    Paths::setCurrentForTesting(&paths);
    Volumes volumes(tmp.path());
    Volumes::setCurrentForTesting(&volumes);
    // Only the root file system is mounted, so no volume category is added and the result keeps
    // its single category.
    testsupport::writeFile(tmp.path() + "/proc/self/mountinfo", "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n");
    const QString trash = paths.home() + "/.local/share/Trash";
    writeSized(trash + "/files/old.txt", 10);
    writeSized(trash + "/info/old.txt.trashinfo", 60);
    writeSized(trash + "/files/Folder/inner", 20);
    writeSized(trash + "/info/Folder.trashinfo", 60);
    // The first root, .Trash, is never created here and must simply add nothing.
    const FeatureInfo feature = junkFeature(
        5, {{CategoryKind::Clean, 1, {paths.home() + "/.Trash", trash + "/files", trash + "/info"}, {}, "Trash"}});

    std::optional<FeatureInfo> delivered;
    // The progress, share and singleDone callbacks are left empty, and the scan has to work
    // without them. Capturing `delivered` by reference relies on the wait below, which keeps the
    // variable alive until done has run.
    TrashBinService::scanTrashBin(
        feature, "pro", {}, {}, {}, [&](const FeatureInfo &out, qint64) { delivered = out; },
        DispatchQueue::create("scanDispatch", DispatchQueue::Attribute::Concurrent));
    ASSERT_TRUE(testsupport::spinUntil([&] { return delivered.has_value(); }));
    // Both pointers refer to locals of this test, so they are cleared before the checks below,
    // where a failed ASSERT would return at once.
    Paths::setCurrentForTesting(nullptr);
    Volumes::setCurrentForTesting(nullptr);
    ASSERT_EQ(delivered->categoryInfo.size(), 1);
    EXPECT_EQ(byPath(delivered->categoryInfo[0].details, trash + "/files").keys(), (QStringList{"Folder", "old.txt"}));
    // Only the entries count, 10 + 20. The two descriptions of 60 bytes each are neither listed
    // nor measured.
    EXPECT_EQ(delivered->categoryInfo[0].size, 30);
}

// A stick's trash folders: ".Trash-<uid>/files" and, when ".Trash" is the
// shared sticky folder the trash rules ask for, ".Trash/<uid>/files". Never
// "info", and never through a link someone left on the stick.
class VolumeTrashLinux : public JunkHome
{
protected:
    // The base set-up and the layout come first, because the volume is mounted into that layout.
    // `stick` keeps the path on disk under the temporary root, where the tests create their files.
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::Linux);
        stick = onDisk(mount("STICK", "vfat", true));
        uid = QString::number(getuid());
    }

    // The listed entries below the stick; `markedOnly`: those marked as
    // entries of a real trash, whose .trashinfo goes with them.
    QStringList listed(bool markedOnly = false)
    {
        std::optional<FeatureInfo> delivered;
        // The feature has no categories of its own, so categoryInfo[0] is the stick's.
        TrashBinService::scanTrashBin(
            junkFeature(5, {}), "pro", {}, {}, {}, [&](const FeatureInfo &out, qint64) { delivered = out; },
            DispatchQueue::create("scanDispatch", DispatchQueue::Attribute::Concurrent));
        EXPECT_TRUE(testsupport::spinUntil([&] { return delivered.has_value(); }));
        QStringList paths;
        // Cleared on every call, so `told` describes the latest scan only.
        told.clear();
        if (delivered && !delivered->categoryInfo.isEmpty()) {
            for (const DetailInfoRef &d : delivered->categoryInfo[0].details)
                if (!markedOnly || d->trashEntry)
                    paths.append(Service::handleURLToString(d->url).mid(stick.size() + 1));
            for (const LeftInView &left : delivered->categoryInfo[0].leftInViews)
                if (left.reason == LeftInView::Reason::Link)
                    told.append(left.item.mid(stick.size() + 1) + " <- " + left.view.mid(stick.size() + 1));
        }
        // Sorted so that the comparisons do not depend on the order in which folders are read.
        paths.sort();
        told.sort();
        return paths;
    }

    QString stick;
    QString uid;
    QStringList told; // by the last listed(): the roots left for a link, "root <- link"
};

TEST_F(VolumeTrashLinux, BothTrashFoldersAreListedByTheirEntriesOnly)
{
    writeSized(stick + "/.Trash-" + uid + "/files/a.pdf", 100);
    writeSized(stick + "/.Trash-" + uid + "/info/a.pdf.trashinfo", 60);
    makeDir(stick + "/.Trash");
    // 01777 is read, write and enter for everybody plus the sticky bit. It is set by chmod because
    // the mode of a newly made folder depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(stick + "/.Trash").constData(), 01777), 0);
    writeSized(stick + "/.Trash/" + uid + "/files/b.txt", 10);
    writeSized(stick + "/.Trash/" + uid + "/info/b.txt.trashinfo", 60);
    EXPECT_EQ(listed(), (QStringList{".Trash-" + uid + "/files/a.pdf", ".Trash/" + uid + "/files/b.txt"}));
}

TEST_F(VolumeTrashLinux, EveryEntryOfBothTrashFoldersIsMarkedAsATrashEntry)
{
    writeSized(stick + "/.Trash-" + uid + "/files/a.pdf", 100);
    writeSized(stick + "/.Trash-" + uid + "/files/.dotted", 100);
    makeDir(stick + "/.Trash");
    ASSERT_EQ(::chmod(QFile::encodeName(stick + "/.Trash").constData(), 01777), 0);
    writeSized(stick + "/.Trash/" + uid + "/files/b.txt", 10);
    // Each call runs a scan of its own. Equal lists mean that no entry came back unmarked, and the
    // count of three below rules out that both lists are empty.
    EXPECT_EQ(listed(true), listed());
    EXPECT_EQ(listed(true).size(), 3);
}

TEST_F(VolumeTrashLinux, ASharedTrashWithoutTheStickyBitIsNotWalked)
{
    writeSized(stick + "/.Trash/" + uid + "/files/b.txt", 10);
    // 0777 differs from the accepted mode by the sticky bit alone, so that bit must be what
    // decides.
    ASSERT_EQ(::chmod(QFile::encodeName(stick + "/.Trash").constData(), 0777), 0);
    EXPECT_EQ(listed(), QStringList());
}

TEST_F(VolumeTrashLinux, ALinkOnTheStickNeverLeadsOutOfIt)
{
    // Lies under the temporary root but outside the stick, so listing thesis.txt would mean that a
    // link had been followed.
    const QString precious = tmp.path() + "/precious";
    writeSized(precious + "/files/thesis.txt", 10);
    // Here the trash folder itself is the link. The other case below has a real folder for the
    // user with a link one level deeper, at "files".
    ASSERT_TRUE(QFile::link(precious, stick + "/.Trash-" + uid));
    makeDir(stick + "/.Trash/" + uid);
    ASSERT_EQ(::chmod(QFile::encodeName(stick + "/.Trash").constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(precious + "/files", stick + "/.Trash/" + uid + "/files"));
    EXPECT_EQ(listed(), QStringList());
    // Each trash so left is told, with its link.
    EXPECT_EQ(told,
              (QStringList{".Trash-" + uid + "/files <- .Trash-" + uid, ".Trash-" + uid + "/info <- .Trash-" + uid,
                           ".Trash/" + uid + "/files <- .Trash/" + uid + "/files"}));
}

// A description on the stick whose entry is gone is listed; one whose entry
// is there is not.
TEST_F(VolumeTrashLinux, ADescriptionWhoseEntryIsGoneIsListed)
{
    writeSized(stick + "/.Trash-" + uid + "/files/a.pdf", 100);
    writeSized(stick + "/.Trash-" + uid + "/info/a.pdf.trashinfo", 60);
    // There is no files/gone.pdf, so this description would otherwise appear nowhere. The one for
    // a.pdf is covered by its entry.
    writeSized(stick + "/.Trash-" + uid + "/info/gone.pdf.trashinfo", 60);
    EXPECT_EQ(listed(), (QStringList{".Trash-" + uid + "/files/a.pdf", ".Trash-" + uid + "/info/gone.pdf.trashinfo"}));
}

TEST(TrashBinImages, TheVolumeCategoriesImageIsInTheBundle)
{
    const QString image = TrashBinService::defaultTrashBinImage();
    // The image is a bare name, and an .svg file must exist both for it and for the same name with
    // "c" in front.
    for (const QString &name : {image, QStringLiteral("c") + image})
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/images/") + name + ".svg"))
            << name.toStdString();
}

struct TrashEndCase {
    const char *name;
    const char *version;
    bool withCategory;
};

// Takes its parameter from TrashEndCase, so the path layout is fixed to Linux in the test.
class TrashBinEndTest : public JunkHome, public ::testing::WithParamInterface<TrashEndCase>
{};

TEST_P(TrashBinEndTest, AScanWithNothingToDoHandsBackTheRecordAndEnds)
{
    layOut(Paths::Table::Linux);
    // There is a real item in the trash, so an empty result under "regular" shows that the folder
    // was not walked.
    writeSized(home(".local/share/Trash/files/x"), 5);
    QList<CategoryFixture> fixtures;
    if (GetParam().withCategory)
        fixtures.append({CategoryKind::Clean, 1, {home(".local/share/Trash/files")}});
    const FeatureInfo f = junkFeature(5, fixtures);
    std::optional<int> state;
    int calls = 0;
    FeatureInfo delivered;
    qint64 total = -1;
    TrashBinService::scanTrashBin(
        f, GetParam().version, {}, {}, {},
        [&](const FeatureInfo &out, qint64 t) {
            calls += 1;
            delivered = out;
            total = t;
            state = Service::ScanStatus::value(5);
        },
        DispatchQueue::create("scanDispatch", DispatchQueue::Attribute::Concurrent));
    ASSERT_TRUE(testsupport::spinUntil([&] { return calls > 0; }));
    // Counts the calls seen up to the moment the wait ended.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state, int(ScanState::end));
    EXPECT_EQ(total, 0);
    // The categories come back as they were passed in, none added and none dropped, only without
    // details.
    EXPECT_EQ(delivered.categoryInfo.size(), fixtures.size());
    for (const auto &c : delivered.categoryInfo)
        EXPECT_TRUE(c.details.isEmpty());
}

// The two ways to have nothing to do: the "regular" version, which scans no trash, and "pro" with
// neither a category nor a mounted volume.
INSTANTIATE_TEST_SUITE_P(Cases, TrashBinEndTest,
                         ::testing::Values(TrashEndCase{"Regular", "regular", true},
                                           TrashEndCase{"NoCategoriesNoVolumes", "pro", false}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Layouts, TrashBinTest, ::testing::Values(Paths::Table::MacOS, Paths::Table::Linux), tableName);
