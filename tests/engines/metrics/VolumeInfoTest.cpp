/*
 * Checks how a volume's space is split into slices and how folder measurements are merged into it.
 * The fixture fakes the mount table, the capacity figures and the folder paths, and replaces the
 * folder sizer with one that stores each request. getDistribution asks for the measurements, and a
 * test then calls the stored callbacks in whatever order it wants to examine. Calculating holds
 * the unmeasured used space until both Apps and the backup slice are known, and then turns into
 * Other. The volume list and the sizer are static, so the fixture resets them around each test.
 * Separate tests run the real sizer on real files.
 */
#include "engines/metrics/VolumeInfo.h"

#include "core/DispatchQueue.h"
#include "platform/HostFixtures.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

#include <unistd.h>

using namespace hostfixtures;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Decimal gigabytes, unlike the powers of 1024 used for memory.
constexpr qint64 GB = 1'000'000'000;

// Global because qInstallMessageHandler takes a plain function pointer, which cannot capture
// anything. A test has to clear the list before collecting.
QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

// One measurement that was asked for but not answered. Calling done delivers the size, so the test
// controls when, and in which order, results arrive.
struct Request {
    QUrl folder;
    std::function<void(qint64)> done;
};

// Members are built from top to bottom and destroyed in reverse, so each ScopedCurrent ends before
// the object it refers to, and root outlives them.
class VolumeInfoTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    FakeCapacityVolumes volumes{root.path()};
    ScopedCurrent<Volumes> useVolumes{volumes};
    Paths paths = Paths::forRoot(root.path(), Paths::Table::MacOS);
    ScopedCurrent<Paths> usePaths{paths};
    QList<Request> requests;

    void SetUp() override
    {
        // The list is static and survives from one test to the next; a volume left over would
        // bring its old slices and measuring state along.
        VolumeInfo::volumes.clear();
        // Records the request and returns without answering, which holds a volume in its
        // half-measured state for as long as a test needs.
        VolumeInfo::setFolderSizer([this](const QUrl &folder, std::function<void(qint64)> done) {
            requests.append({folder, std::move(done)});
        });
        writeFile(root.filePath("proc/self/mountinfo"),
                  "21 27 0:20 / /proc rw - proc proc rw\n"
                  "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
        // The figures are capacity, available and free. Without a free figure the used space is
        // capacity minus available, here 300 GB.
        volumes.figures.insert("/", {500 * GB, 200 * GB, std::nullopt});
    }
    void TearDown() override
    {
        VolumeInfo::volumes.clear();
        // The recording sizer captures this fixture by pointer, so it must not stay installed
        // after the fixture is gone.
        VolumeInfo::setFolderSizer(nullptr);
    }

    // The trailing slash matters: answer compares whole URLs, and a folder without it would not
    // match the request.
    QString backups() const { return paths.home() + "/Library/Application Support/MobileSync/Backup/"; }
    QString applications() const { return root.path() + "/Applications/"; }

    // Answers the measurement of `folder` and returns what it printed.
    std::string answer(const QString &folder, qint64 size)
    {
        // Takes the first request for the folder, answered or not. When a volume is measured a
        // second time, a test must therefore pick the later request by its index.
        for (const Request &request : std::as_const(requests)) {
            if (request.folder == QUrl::fromLocalFile(folder))
                return capturedLog([&] { request.done(size); });
        }
        // Marks the test as failed but lets it go on with an empty text, since a function that
        // returns a value cannot use the ASSERT macros.
        ADD_FAILURE() << "no measurement of " << folder.toStdString();
        return {};
    }
};

void expectSlices(const QList<FileType> &slices, const QList<std::tuple<FileTypeName, qint64, double>> &expected)
{
    // Stops this helper before a differing length leads to an index outside the list. The calling
    // test itself continues.
    ASSERT_EQ(slices.size(), expected.size());
    for (qsizetype i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].name, std::get<0>(expected[i])) << "slice " << i;
        EXPECT_EQ(slices[i].bytes, std::get<1>(expected[i])) << "slice " << i;
        EXPECT_DOUBLE_EQ(slices[i].percent, std::get<2>(expected[i])) << "slice " << i;
    }
}

} // namespace

TEST(FileTypeName, DisplayNames)
{
    using K = FileTypeName;
    const QList<std::pair<K, const char *>> names{{K::Apps, "Apps"},
                                                  {K::Music, "Music"},
                                                  {K::Movie, "Movie"},
                                                  {K::Picture, "Picture"},
                                                  {K::Mail, "Mail"},
                                                  {K::IOS, "iOS Backup"},
                                                  {K::iCloud, "iCloud"},
                                                  {K::iTunes, "iTunes"},
                                                  {K::Document, "Document"},
                                                  {K::System, "System"},
                                                  {K::Other, "Other"},
                                                  {K::Available, "Available"},
                                                  {K::Calculating, "Calculating"}};
    // The name is the text shown to the user, so it can differ from the enumerator, as "iOS
    // Backup" does for IOS.
    for (const auto &[kind, text] : names)
        EXPECT_EQ(name(kind), QString::fromLatin1(text));
}

TEST(FileDistribution, OtherIsTheCapacityNotHeldByMeasuredSlices)
{
    const FileDistribution distribution{
        1000,
        400,
        {{FileTypeName::Calculating, 999, 0.999}, {FileTypeName::Available, 400, 0.4}, {FileTypeName::Apps, 100, 0.1}},
        std::nullopt};
    const auto other = distribution.other();
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->name, FileTypeName::Other);
    EXPECT_EQ(other->bytes, 500);
    EXPECT_DOUBLE_EQ(other->percent, 0.5);
}

TEST(VolumeInfoDistribution, StartsWithUsedSpaceCalculatingAndAvailable)
{
    // Without a free figure, 500 - 200 leaves 300 GB used, and none of it is measured yet. Shares
    // are fractions of the capacity, not percentages: 300 / 500 is 0.6.
    const FileDistribution distribution = VolumeInfo::initDistributionWithCapacity(500 * GB, 200 * GB);
    EXPECT_EQ(distribution.capacity, 500 * GB);
    EXPECT_EQ(distribution.available, 200 * GB);
    expectSlices(distribution.distribution,
                 {{FileTypeName::Calculating, 300 * GB, 0.6}, {FileTypeName::Available, 200 * GB, 0.4}});
}

TEST(VolumeInfoDistribution, AVolumeWithoutCapacityHasNoNaNShares)
{
    // With a capacity of 0 each share would be a division by zero, so it is set to 0.0. The same
    // holds for Other when a slice has bytes but the volume has no size.
    const FileDistribution distribution = VolumeInfo::initDistributionWithCapacity(0, 0);
    expectSlices(distribution.distribution, {{FileTypeName::Calculating, 0, 0.0}, {FileTypeName::Available, 0, 0.0}});
    const FileDistribution measured{0, 0, {{FileTypeName::Apps, 10, 0.0}}, std::nullopt};
    EXPECT_EQ(measured.other()->percent, 0.0);
}

TEST_F(VolumeInfoTest, ReadsTheMainVolumesFigures)
{
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    ASSERT_TRUE(main);
    // The mount table also lists /proc, but the main volume is the one mounted at the root.
    EXPECT_EQ(main->url(), QUrl::fromLocalFile("/"));
    EXPECT_EQ(main->name, QStringLiteral("/"));
    EXPECT_EQ(main->capacity, 500 * GB);
    EXPECT_EQ(main->available, 200 * GB);
    EXPECT_FALSE(main->removable);
    EXPECT_TRUE(main->isLocal);
    EXPECT_EQ(main->image, QStringLiteral("drive-harddisk"));
    EXPECT_FALSE(main->volumeType.has_value());
    // Reading the figures alone must not start a measurement; that waits for the first
    // getDistribution.
    EXPECT_FALSE(main->startCalculating);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(VolumeInfoTest, WithoutABackupFolderTheBackupSliceArrivesAtOnce)
{
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    std::optional<QList<FileType>> slices;
    // A missing backup folder is answered with 0 inside the call itself, with no request to the
    // sizer. The returned list therefore already holds the backup slice.
    EXPECT_EQ(capturedLog([&] { slices = main->getDistribution(); }), "THE IOS SIZE IS 0\n");
    ASSERT_TRUE(slices.has_value());
    expectSlices(*slices,
                 {{FileTypeName::Calculating, 300 * GB, 0.6},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 0, 0.0}});
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].folder, QUrl::fromLocalFile(applications()));

    EXPECT_EQ(answer(applications(), 50 * GB), "THE Apps SIZE IS 50000000000\n");
    // Apps was the last open measurement, so Calculating becomes Other in the same position: 300 -
    // 0 - 50 = 250 GB. New slices are appended in the order they arrive.
    slices = main->getDistribution();
    expectSlices(*slices,
                 {{FileTypeName::Other, 250 * GB, 0.5},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 0, 0.0},
                  {FileTypeName::Apps, 50 * GB, 0.1}});
    qint64 bytes = 0;
    double shares = 0;
    for (const FileType &slice : *slices) {
        bytes += slice.bytes;
        shares += slice.percent;
    }
    // The slices must cover the volume exactly in bytes. The shares are sums of rounded doubles,
    // so they get a small tolerance.
    EXPECT_EQ(bytes, main->capacity);
    EXPECT_NEAR(shares, 1.0, 1e-12);
}

TEST_F(VolumeInfoTest, BothMeasurementsArriveInTheirOwnOrder)
{
    // With the folder present the backup size has to be measured, so two requests are pending and
    // neither slice is there yet.
    makeDir(backups());
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Calculating, 300 * GB, 0.6}, {FileTypeName::Available, 200 * GB, 0.4}});
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(answer(backups(), 10 * GB), "THE IOS SIZE IS 10000000000\n");
    // One answer is still open, so the first slice stays Calculating and just shrinks by what is
    // known: 300 - 10 = 290 GB, a share of 0.58.
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Calculating, 290 * GB, 0.58},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 10 * GB, 0.02}});
    answer(applications(), 40 * GB);
    // With both sizes in, the remainder 290 - 40 = 250 GB is named Other.
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Other, 250 * GB, 0.5},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 10 * GB, 0.02},
                  {FileTypeName::Apps, 40 * GB, 0.08}});
    // The repeated getDistribution calls above return the current slices without asking for
    // another measurement.
    EXPECT_EQ(requests.size(), 2);
}

TEST_F(VolumeInfoTest, MeasuresOncePerVolume)
{
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    capturedLog([&] { main->getDistribution(); });
    // This flag is what keeps later calls from starting a second measurement while the first is
    // pending or done.
    EXPECT_TRUE(main->startCalculating);
    main->getDistribution();
    main->getDistribution();
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(VolumeInfoTest, UpdatingAKnownSliceLeavesTheRemainderAlone)
{
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    capturedLog([&] { main->getDistribution(); });
    answer(applications(), 50 * GB);
    // A slice that already exists is overwritten in place, not added again. Other keeps its 250
    // GB, because the remainder is taken off when a slice first arrives and not when it changes.
    main->updateDistribution(FileTypeName::Apps, 10 * GB);
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Other, 250 * GB, 0.5},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 0, 0.0},
                  {FileTypeName::Apps, 10 * GB, 0.02}});
}

TEST_F(VolumeInfoTest, TheVolumeListIsKeptUntilRefreshed)
{
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    // Adds a second mount to the table. Nothing notices until refreshVolumes, because
    // getMainVolume uses the list it has once that is filled.
    writeFile(root.filePath("proc/self/mountinfo"),
              "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
              "50 27 8:17 / /media/tester/Stick rw - vfat /dev/sdb1 rw\n");
    volumes.figures.insert("/media/tester/Stick", {32 * GB, 30 * GB, std::nullopt});
    EXPECT_EQ(VolumeInfo::getMainVolume(), main);
    EXPECT_EQ(VolumeInfo::volumes.size(), 1);

    VolumeInfo::refreshVolumes();
    // A refresh keeps the object of a volume that is still mounted, so references held elsewhere
    // stay valid and see the new figures. The new volume is appended, named after the last part of
    // its mount path.
    EXPECT_EQ(VolumeInfo::getMainVolume(), main);
    ASSERT_EQ(VolumeInfo::volumes.size(), 2);
    EXPECT_EQ(VolumeInfo::volumes[1]->name, QStringLiteral("Stick"));
    EXPECT_EQ(VolumeInfo::volumes[1]->capacity, 32 * GB);
}

TEST_F(VolumeInfoTest, RefreshReadsFiguresAgainAndMeasuresAnew)
{
    makeDir(backups());
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    main->getDistribution();
    answer(backups(), 100 * GB);
    // The applications request comes first and the backup request second, and the second round
    // keeps that order. The indexes used below depend on it.
    ASSERT_EQ(requests.size(), 2);

    // A clean removed the backups and freed their space.
    volumes.figures.insert("/", {500 * GB, 300 * GB, std::nullopt});
    VolumeInfo::refreshVolumes();
    EXPECT_EQ(main->available, 300 * GB);
    // Refreshing clears the flag and rebuilds the two starting slices from the new figures: 500 -
    // 300 = 200 GB used. The next getDistribution then measures again.
    EXPECT_FALSE(main->startCalculating);
    expectSlices(main->fileDistribution->distribution,
                 {{FileTypeName::Calculating, 200 * GB, 0.4}, {FileTypeName::Available, 300 * GB, 0.6}});
    // The earlier round's answer no longer counts.
    EXPECT_EQ(requests[0].folder, QUrl::fromLocalFile(applications()));
    // The late callback belongs to the round before the refresh, so it neither logs nor adds a
    // slice. Without that, an old size would mix with the new capacity.
    EXPECT_EQ(capturedLog([&] { requests[0].done(40 * GB); }), "");
    EXPECT_EQ(main->fileDistribution->distribution.size(), 2);

    main->getDistribution();
    ASSERT_EQ(requests.size(), 4);
    // Answers of the second round, applications before backups, so Apps is listed ahead of IOS
    // this time. Other is 200 - 40 - 0 = 160 GB.
    capturedLog([&] {
        requests[2].done(40 * GB);
        requests[3].done(0);
    });
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Other, 160 * GB, 0.32},
                  {FileTypeName::Available, 300 * GB, 0.6},
                  {FileTypeName::Apps, 40 * GB, 0.08},
                  {FileTypeName::IOS, 0, 0.0}});
}

TEST_F(VolumeInfoTest, AFailedReadLeavesTheVolumeBlank)
{
    // The volume is still in the mount table but has no figures, which makes reading its capacity
    // fail.
    volumes.figures.clear();
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    // Restored before the assertions, because ASSERT_TRUE returns from the test at once and would
    // otherwise leave the collecting handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(main);
    EXPECT_EQ(g_messages, QStringList{"Error in mount volumes"});
    EXPECT_FALSE(main->name.has_value());
    EXPECT_FALSE(main->image.has_value());
    EXPECT_EQ(main->capacity, 0);
    EXPECT_TRUE(main->isLocal);
    // Without figures there is no distribution to fill. getDistribution then returns nothing, and
    // updateDistribution must not create one from a lone slice.
    EXPECT_FALSE(main->fileDistribution.has_value());
    capturedLog([&] { EXPECT_FALSE(main->getDistribution().has_value()); });
    main->updateDistribution(FileTypeName::Apps, GB);
    EXPECT_FALSE(main->fileDistribution.has_value());
}

TEST_F(VolumeInfoTest, NoMountedVolumeNoMainVolume)
{
    // With no mount table the list is empty, and the main volume is null rather than a blank
    // object. Callers have to check for it.
    QFile::remove(root.filePath("proc/self/mountinfo"));
    EXPECT_EQ(VolumeInfo::getMainVolume(), nullptr);
    EXPECT_TRUE(VolumeInfo::mountedVolumes().isEmpty());
}

TEST(VolumeInfoFolderSizer, SumsEveryFileBelowOnTheMainThread)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Apps/a.bin"), QByteArray(1000, 'a'));
    writeFile(dir.filePath("Apps/.hidden"), QByteArray(20, 'h'));
    writeFile(dir.filePath("Apps/X.app/Contents/MacOS/x"), QByteArray(300, 'x'));
    writeFile(dir.filePath("elsewhere/big"), QByteArray(5000, 'b'));
    // The link points to a folder with a 5000-byte file. Following it would count data that lies
    // outside the measured folder.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("Apps/link")));

    const VolumeInfo::FolderSizer sizer = VolumeInfo::defaultFolderSizer();
    // An empty optional means "not answered yet", which a plain 0 could not be told from, since 0
    // is the valid answer for the absent folder.
    std::optional<qint64> size, missing;
    bool onMain = false;
    sizer(QUrl::fromLocalFile(dir.filePath("Apps/")), [&](qint64 bytes) {
        onMain = DispatchQueue::isMainThread();
        size = bytes;
    });
    sizer(QUrl::fromLocalFile(dir.filePath("absent/")), [&](qint64 bytes) { missing = bytes; });
    // Both callbacks write to locals of this test by reference, so it waits for both answers
    // before reading them.
    ASSERT_TRUE(testsupport::spinUntil([&] { return size && missing; }));
    // 1000 + 20 + 300: hidden files and files inside app bundles count, the linked folder does
    // not.
    EXPECT_EQ(*size, 1320);
    EXPECT_EQ(*missing, 0);
    EXPECT_TRUE(onMain);
}

// Flatpak keeps one file under many names: the volume holds it once.
TEST(VolumeInfoFolderSizer, AFileUnderTwoNamesCountsOnce)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Apps/repo/objects/ab.file"), QByteArray(4000, 'a'));
    writeFile(dir.filePath("Apps/solo"), QByteArray(100, 's'));
    // link() does not create parent directories, so the second name's folder has to exist first.
    makeDir(dir.filePath("Apps/app/files"));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("Apps/repo/objects/ab.file")).constData(),
                     QFile::encodeName(dir.filePath("Apps/app/files/tool")).constData()),
              0);
    std::optional<qint64> size;
    VolumeInfo::defaultFolderSizer()(QUrl::fromLocalFile(dir.filePath("Apps/")), [&](qint64 bytes) { size = bytes; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return size.has_value(); }));
    // 4000 once plus 100. Adding up directory entries would give 8100, more than the files occupy.
    EXPECT_EQ(*size, 4100);
}

// df's figures: used is capacity minus free blocks, so root's reserve
// (free but not available) is neither used nor available: it is the
// system's own slice, and the slices make up the whole volume.
TEST_F(VolumeInfoTest, UsedSpaceIsCapacityMinusFreeBlocks)
{
    // 100 GB disk, 7.5 GB used, 5 GB reserved for root.
    volumes.figures.insert("/", {100 * GB, 87'500'000'000, 92'500'000'000});
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->free, 92'500'000'000);
    std::optional<QList<FileType>> slices;
    capturedLog([&] { slices = main->getDistribution(); });
    expectSlices(*slices,
                 {{FileTypeName::Calculating, 7'500'000'000, 0.075},
                  {FileTypeName::Available, 87'500'000'000, 0.875},
                  {FileTypeName::System, 5 * GB, 0.05},
                  {FileTypeName::IOS, 0, 0.0}});
    // Apps is taken from the used space alone: 7.5 - 2 = 5.5 GB goes to Other, and the System
    // slice stays at 5 GB.
    answer(applications(), 2 * GB);
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Other, 5'500'000'000, 0.055},
                  {FileTypeName::Available, 87'500'000'000, 0.875},
                  {FileTypeName::System, 5 * GB, 0.05},
                  {FileTypeName::IOS, 0, 0.0},
                  {FileTypeName::Apps, 2 * GB, 0.02}});
}

// The first figures are what the volume and the measurement report; other, system and appsShown
// are the slices expected from them. appsShown is separate from apps because the slice can be
// capped. In each case available, other, system and appsShown add up to the capacity.
struct RingCase {
    const char *name;
    qint64 capacity, available, free; // bytes, as statvfs gives them
    qint64 apps;                      // what the software folders measured
    qint64 other, system, appsShown;
    friend void PrintTo(const RingCase &c, std::ostream *os) { *os << c.name; }
};

class VolumeInfoRing : public VolumeInfoTest, public ::testing::WithParamInterface<RingCase>
{};

// Whatever the volume reserves and whatever the measurement counted, the
// slices are shares of the volume's size and close the ring, both when
// the measurement arrives and on every later sample.
TEST_P(VolumeInfoRing, TheSlicesMakeUpTheWholeVolume)
{
    const RingCase &c = GetParam();
    volumes.figures.insert("/", {quint64(c.capacity), quint64(c.available), quint64(c.free)});
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    ASSERT_TRUE(main);
    capturedLog([&] { main->getDistribution(); });
    answer(applications(), c.apps);
    for (int sample = 0; sample < 2; ++sample) {
        // The second pass reads the same capacity again after the measurement is in. That must
        // rebuild the same slices and not lose the measured ones or subtract them twice.
        if (sample == 1)
            main->readCapacity();
        const QList<FileType> slices = *main->getDistribution();
        qint64 bytes = 0;
        double shares = 0;
        QMap<FileTypeName, qint64> byKind;
        for (const FileType &slice : slices) {
            bytes += slice.bytes;
            shares += slice.percent;
            // Adds instead of assigning, so a kind listed twice would show up as a wrong sum. A
            // kind that is absent reads as 0, which is what NoReserve expects for System.
            byKind[slice.name] += slice.bytes;
        }
        EXPECT_EQ(bytes, c.capacity) << "sample " << sample;
        EXPECT_NEAR(shares, 1.0, 1e-12) << "sample " << sample;
        EXPECT_EQ(byKind.value(FileTypeName::Other), c.other) << "sample " << sample;
        EXPECT_EQ(byKind.value(FileTypeName::System), c.system) << "sample " << sample;
        EXPECT_EQ(byKind.value(FileTypeName::Apps), c.appsShown) << "sample " << sample;
        EXPECT_EQ(byKind.value(FileTypeName::Available), c.available) << "sample " << sample;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeInfoRing,
    ::testing::Values(RingCase{"NoReserve", 500 * GB, 200 * GB, 200 * GB, 50 * GB, 250 * GB, 0, 50 * GB},
                      // ext4's default: 5 % for root.
                      RingCase{"FivePercentReserved", 270 * GB, 80 * GB, 93'500'000'000, 40 * GB, 136'500'000'000,
                               13'500'000'000, 40 * GB},
                      // Software counted larger than all the used space (files on other
                      // volumes, names of one file): it holds the used space, no more.
                      RingCase{"MeasuredMoreThanUsed", 100 * GB, 30 * GB, 35 * GB, 180 * GB, 0, 5 * GB, 65 * GB},
                      RingCase{"FullVolume", 100 * GB, 0, 5 * GB, 10 * GB, 85 * GB, 5 * GB, 10 * GB}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VolumeInfoDistribution, MeasuredSlicesLargerThanTheUsedSpaceLeaveNoNegativeOther)
{
    // Used is 100 - 50 = 50 from the free figure, not 60 from the available one. Apps claims 80,
    // and the difference of -30 is raised to 0.
    const FileDistribution distribution{100, 40, {{FileTypeName::Apps, 80, 0.8}}, 50};
    EXPECT_EQ(distribution.used(), 50);
    EXPECT_EQ(distribution.other()->bytes, 0);
    EXPECT_EQ(distribution.other()->percent, 0.0);
}

// Installed software on Linux is what the package managers put down, not
// the few kilobytes of desktop entries.
TEST(VolumeInfoSoftware, LinuxSoftwareFoldersThatExist)
{
    QTemporaryDir root;
    const Paths paths = Paths::forRoot(root.path(), Paths::Table::Linux);
    // Making usr/bin also creates usr, the folder that is reported. Folders that do not exist are
    // left out, so nothing is measured in vain.
    makeDir(root.filePath("usr/bin"));
    makeDir(root.filePath("var/lib/flatpak"));
    makeDir(paths.home() + "/.local/share/flatpak");
    EXPECT_EQ(
        VolumeInfo::softwareFolders(paths),
        (QStringList{root.filePath("usr"), root.filePath("var/lib/flatpak"), paths.home() + "/.local/share/flatpak"}));
    makeDir(root.filePath("opt"));
    makeDir(root.filePath("var/lib/snapd/snaps"));
    // The two new folders complete the set: usr, opt, flatpak, the snaps and the user's own
    // flatpak.
    EXPECT_EQ(VolumeInfo::softwareFolders(paths).size(), 5);
    // The MacOS table gives its one folder although it was not created here; the check for
    // existence applies to the Linux list.
    EXPECT_EQ(VolumeInfo::softwareFolders(Paths::forRoot(root.path(), Paths::Table::MacOS)),
              QStringList{root.filePath("Applications")});
}

TEST_F(VolumeInfoTest, AppsIsTheSumOfEverySoftwareFolder)
{
    Paths linux = Paths::forRoot(root.path(), Paths::Table::Linux);
    // Replaces the fixture's MacOS paths for this test. It has to be in place before
    // getDistribution, which picks the folders to measure from the current Paths.
    ScopedCurrent<Paths> useLinux{linux};
    makeDir(root.filePath("usr"));
    makeDir(root.filePath("opt"));
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    capturedLog([&] { main->getDistribution(); });
    // One request for each existing software folder. The backup folder is absent, so it is
    // answered with 0 and adds no request.
    ASSERT_EQ(requests.size(), 2);
    answer(root.filePath("usr") + "/", 6 * GB);
    // One folder in: Apps waits for the other.
    EXPECT_EQ(main->getDistribution()->size(), 3);
    // The last folder completes the sum, and one log line reports 6 + 4 = 10 GB. Other is then 300
    // - 10 = 290 GB.
    EXPECT_EQ(answer(root.filePath("opt") + "/", 4 * GB), "THE Apps SIZE IS 10000000000\n");
    expectSlices(*main->getDistribution(),
                 {{FileTypeName::Other, 290 * GB, 0.58},
                  {FileTypeName::Available, 200 * GB, 0.4},
                  {FileTypeName::IOS, 0, 0.0},
                  {FileTypeName::Apps, 10 * GB, 0.02}});
}
