/*
 * Checks the rows that SystemStatusService computes for CPU, memory and disk, and the model names
 * it finds for the machine. Each test with planted data writes the files or figures, makes the
 * matching host object or bundle current, and then calls a static getter. Some state outlives a
 * call: the previous CPU sample, the VolumeInfo volumes, the folder sizer and the main bundle
 * root. Tests that touch it reset or restore it, so that they do not depend on the order they run
 * in.
 */
#include "engines/metrics/SystemStatusService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/metrics/VolumeInfo.h"
#include "platform/HostFixtures.h"
#include "platform/HostStats.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace hostfixtures;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Compares names and sizes position by position, so the order of the rows is part of what is
// tested.
void expectRows(const QList<StatusRow> &rows, const QList<std::pair<const char *, double>> &expected)
{
    // Guards the indexing of the expected list. A fatal failure leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, QString::fromLatin1(expected[i].first)) << "row " << i;
        EXPECT_NEAR(rows[i].size, expected[i].second, 1e-9) << "row " << i;
    }
}

class StatusRowsTest : public ::testing::Test
{
protected:
    // The sample is kept between calls and would otherwise leak from one test to the next, which
    // would turn a first reading into a difference.
    void SetUp() override { SystemStatusService::resetCPUSampleForTesting(); }
    // The order of these members matters: the directory is needed to build the stats, and the
    // stats must outlive the scope that makes them current.
    QTemporaryDir root;
    HostStats stats{root.path()};
    ScopedCurrent<HostStats> use{stats};
};

} // namespace

TEST_F(StatusRowsTest, CpuRowsSplitTheTicksSinceTheCallBefore)
{
    // The first call of a run has no sample before it: since start-up.
    writeProcStat(root.path(), {.user = 600, .nice = 100, .system = 300, .idle = 9000});
    // The ticks add up to 10000, so 300 system ticks are 3 percent and 9000 idle ticks are 90
    // percent.
    expectRows(SystemStatusService::getCPUInfo(), {{"System", 3.0}, {"User", 6.0}, {"Idle", 90.0}, {"Nice", 1.0}});
    // Three seconds of full user load show as such, not diluted by the hours before.
    writeProcStat(root.path(), {.user = 900, .nice = 100, .system = 300, .idle = 9000});
    expectRows(SystemStatusService::getCPUInfo(), {{"System", 0.0}, {"User", 100.0}, {"Idle", 0.0}, {"Nice", 0.0}});
    // Since the call before, user and system grew by 50 each and idle by 100. Of those 200 ticks
    // the shares are 25, 25 and 50 percent.
    writeProcStat(root.path(), {.user = 950, .nice = 100, .system = 350, .idle = 9100});
    expectRows(SystemStatusService::getCPUInfo(), {{"System", 25.0}, {"User", 25.0}, {"Idle", 50.0}, {"Nice", 0.0}});
    // No tick between two calls: zeros, never NaN.
    expectRows(SystemStatusService::getCPUInfo(), {{"System", 0.0}, {"User", 0.0}, {"Idle", 0.0}, {"Nice", 0.0}});
}

TEST_F(StatusRowsTest, UnreadableTicksGiveZeroRowsNotNaN)
{
    // The tree holds no tick file at all, so the getter has nothing to divide by and must still
    // return its four named rows.
    QList<StatusRow> rows;
    capturedLog([&] { rows = SystemStatusService::getCPUInfo(); });
    expectRows(rows, {{"System", 0}, {"User", 0}, {"Idle", 0}, {"Nice", 0}});
}

// The second line of fields holds the planted amounts in GiB, the third the expected rows in
// percent of the total.
struct MemoryCase {
    const char *name;
    double total, wired, compressed, free, available, cached; // GiB; available < 0: not published
    double wiredRow, activeRow, inactiveRow, compressedRow, freeRow;
    friend void PrintTo(const MemoryCase &c, std::ostream *os) { *os << c.name; }
};

class StatusMemoryRows : public StatusRowsTest, public ::testing::WithParamInterface<MemoryCase>
{};

// free(1)'s split of MemTotal: Wired + Active + Compressed is its "used"
// (MemTotal - MemAvailable), Inactive the cache given back on demand, Free
// is MemFree; the rows make up the whole, so the ring closes.
TEST_P(StatusMemoryRows, SharesOfTheMemoryAsFreeCountsThem)
{
    const MemoryCase &c = GetParam();
    // One GiB is 1048576 kB, the unit of meminfo.
    const auto kb = [](double gib) { return quint64(std::llround(gib * 1048576)); };
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0\n");
    // Active and Inactive are planted as a half and a third of the total, which matches none of
    // the expected rows. A result copied from these kernel counters would fail: WarmCache would
    // show 50 percent active instead of 15.625.
    QList<QPair<QByteArray, quint64>> meminfo{{"MemTotal", kb(c.total)},     {"MemFree", kb(c.free)},
                                              {"Cached", kb(c.cached)},      {"Active", kb(c.total / 2)},
                                              {"Inactive", kb(c.total / 3)}, {"Unevictable", kb(c.wired)},
                                              {"Zswap", kb(c.compressed)}};
    // A negative amount leaves the line out, as on a kernel that does not publish it.
    if (c.available >= 0)
        meminfo.append({"MemAvailable", kb(c.available)});
    writeMeminfo(root.path(), meminfo);
    const QList<StatusRow> rows = SystemStatusService::getMemoryInfo();
    expectRows(rows,
               {{"Wired", c.wiredRow},
                {"Active", c.activeRow},
                {"Inactive", c.inactiveRow},
                {"Compressed", c.compressedRow},
                {"Free", c.freeRow}});
    double sum = 0;
    for (const StatusRow &row : rows)
        sum += row.size;
    EXPECT_NEAR(sum, 100.0, 1e-9);
}

// WarmCache step by step: 16 - 12 available leaves 4 GiB used. Wired 1 and compressed 0.5 are
// taken from that, so active is 2.5 GiB or 15.625 percent, and inactive is 12 - 1 free = 11 GiB or
// 68.75 percent. In WiredPastUsed the wired 2 GiB take up all of the used memory, so compressed
// and active are left with 0.
INSTANTIATE_TEST_SUITE_P(Machines, StatusMemoryRows,
                         ::testing::Values(
                             // 12 of 16 GiB available, most of it page cache: 4 GiB used.
                             MemoryCase{"WarmCache", 16, 1.0, 0.5, 1.0, 12.0, 10.0, 6.25, 15.625, 68.75, 3.125, 6.25},
                             MemoryCase{"Busy", 64, 8.0, 0.0, 2.0, 6.0, 3.0, 12.5, 78.125, 6.25, 0.0, 3.125},
                             MemoryCase{"NoCacheLeft", 8, 4.0, 0.5, 0.25, 0.25, 0.0, 50.0, 40.625, 0.0, 6.25, 3.125},
                             // Counted kernel memory past the used memory: held to it.
                             MemoryCase{"WiredPastUsed", 4, 2.0, 1.0, 1.0, 2.0, 1.0, 50.0, 0.0, 25.0, 0.0, 25.0},
                             // A kernel without MemAvailable: free memory and cache are available.
                             MemoryCase{"OldKernel", 4, 0.5, 0.0, 1.0, -1.0, 2.0, 12.5, 12.5, 50.0, 0.0, 25.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a total there is nothing to take a share of, so the rows stay but are all 0.
TEST_F(StatusRowsTest, UnreadableMemoryGivesNoShares)
{
    QList<StatusRow> rows;
    capturedLog([&] { rows = SystemStatusService::getMemoryInfo(); });
    expectRows(rows, {{"Wired", 0}, {"Active", 0}, {"Inactive", 0}, {"Compressed", 0}, {"Free", 0}});
}

TEST(StatusDiskRows, ProvisionalSlicesOfTheMainVolume)
{
    QTemporaryDir root;
    FakeCapacityVolumes volumes(root.path());
    volumes.figures.insert("/", {500'000'000'000, 125'000'000'000, std::nullopt});
    writeFile(root.filePath("proc/self/mountinfo"), "27 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    const Paths paths = Paths::forRoot(root.path(), Paths::Table::MacOS);
    makeDir(paths.home() + "/Library/Application Support/MobileSync/Backup");
    ScopedCurrent<Volumes> useVolumes(volumes);
    ScopedCurrent<const Paths> usePaths(paths);
    // The volumes are static and would carry slices over from an earlier test.
    VolumeInfo::volumes.clear();
    int measurements = 0;
    // Counts the requests but never calls back, so the folder sizes stay outstanding and the used
    // space remains one provisional slice.
    VolumeInfo::setFolderSizer([&](const QUrl &, std::function<void(qint64)>) { ++measurements; });

    // 375 of 500 GB are used, which gives 75 percent, and the free 125 GB give 25.
    expectRows(SystemStatusService::getDiskInfo(), {{"Calculating", 75.0}, {"Available", 25.0}});
    EXPECT_EQ(measurements, 2);
    // Asking again while the sizes are outstanding must not start the same measurements a second
    // time.
    SystemStatusService::getDiskInfo();
    EXPECT_EQ(measurements, 2);

    VolumeInfo::volumes.clear();
    // With the mount table gone and the volumes cleared, no main volume can be found, which gives
    // an empty list rather than zero rows.
    QFile::remove(root.filePath("proc/self/mountinfo"));
    EXPECT_TRUE(SystemStatusService::getDiskInfo().isEmpty());
    // The sizer refers to a local counter, so it has to be removed before the test returns.
    VolumeInfo::setFolderSizer(nullptr);
}

TEST(StatusDiskRows, CapacitiesFollowTheDiskWhileTheMeasuredSlicesStay)
{
    QTemporaryDir root;
    FakeCapacityVolumes volumes(root.path());
    volumes.figures.insert("/", {500'000'000'000, 125'000'000'000, std::nullopt});
    writeFile(root.filePath("proc/self/mountinfo"), "27 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    const Paths paths = Paths::forRoot(root.path(), Paths::Table::MacOS);
    makeDir(paths.home() + "/Library/Application Support/MobileSync/Backup");
    ScopedCurrent<Volumes> useVolumes(volumes);
    ScopedCurrent<const Paths> usePaths(paths);
    VolumeInfo::volumes.clear();
    int measurements = 0;
    // Answers at once with 100 GB for each folder, so the first call already returns the final
    // slices.
    VolumeInfo::setFolderSizer([&](const QUrl &, std::function<void(qint64)> done) {
        ++measurements;
        done(100'000'000'000);
    });

    // Two folders of 100 GB are 20 percent each of 500 GB. Of the 375 GB used, 175 are left for
    // Other, which is 35 percent.
    expectRows(SystemStatusService::getDiskInfo(),
               {{"Other", 35.0}, {"Available", 25.0}, {"Apps", 20.0}, {"iOS Backup", 20.0}});
    // 100 GB more written: the rest grows, the measured folders are not walked again.
    volumes.figures.insert("/", {500'000'000'000, 25'000'000'000, std::nullopt});
    // Now 475 GB are used: less the same 200 GB, Other is 275 GB or 55 percent.
    expectRows(SystemStatusService::getDiskInfo(),
               {{"Other", 55.0}, {"Available", 5.0}, {"Apps", 20.0}, {"iOS Backup", 20.0}});
    EXPECT_EQ(measurements, 2);
    // A volume that cannot be read keeps its last figures.
    volumes.figures.remove("/");
    expectRows(SystemStatusService::getDiskInfo(),
               {{"Other", 55.0}, {"Available", 5.0}, {"Apps", 20.0}, {"iOS Backup", 20.0}});

    VolumeInfo::volumes.clear();
    VolumeInfo::setFolderSizer(nullptr);
}

namespace {

struct ModelCase {
    const char *name;
    QByteArray plist; // empty: no resource at all
    QString model, marketing;
    friend void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.name; }
};

// Accepts any value, not just a map, so that cases can also write a list as the top level.
QByteArray attributes(const QVariant &value)
{
    return PropertyList::toXml(value);
}

// Wraps the names in the nesting the lookup expects, beside an extra key that must not disturb it.
QVariantMap entry(const QVariantMap &localizable)
{
    return {{"_LOCALIZABLE_", localizable}, {"ignored", 1}};
}

} // namespace

class StatusModelData : public ::testing::TestWithParam<ModelCase>
{};

TEST_P(StatusModelData, LooksUpTheModelIdentifier)
{
    QTemporaryDir root;
    writeFile(root.filePath("sys/class/dmi/id/product_name"), "MacBookPro18,3\n");
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);
    QTemporaryDir bundle;
    writeFile(bundle.filePath("Info.plist"), attributes(QVariantMap{}));
    if (!GetParam().plist.isEmpty())
        writeFile(bundle.filePath("SIMachineAttributes.plist"), GetParam().plist);
    // The main bundle root is shared by the whole process. It is put back straight after the
    // lookup, before the expectations.
    const QString previous = Bundle::main().root();
    Bundle::setMainRoot(bundle.path());
    const SystemStatusService::ModelData data = SystemStatusService::getModelData();
    Bundle::setMainRoot(previous);
    EXPECT_EQ(data.model, GetParam().model);
    EXPECT_EQ(data.marketingModel, GetParam().marketing);
}

// There are two kinds of fallback. When an entry is found but one name is absent or not text, only
// that name becomes Unknown, as in NameNotText, where the marketing name survives. When no usable
// entry is found, whether unlisted, wrongly shaped, garbled or absent, the identifier itself
// serves as the model and the marketing name is Unknown.
INSTANTIATE_TEST_SUITE_P(
    Resources, StatusModelData,
    ::testing::Values(
        ModelCase{"Listed",
                  attributes(QVariantMap{
                      {"MacBookPro18,3",
                       entry({{"model", "MacBook Pro"}, {"marketingModel", "MacBook Pro (14-inch, 2021)"}})}}),
                  "MacBook Pro", "MacBook Pro (14-inch, 2021)"},
        ModelCase{"NoMarketingName", attributes(QVariantMap{{"MacBookPro18,3", entry({{"model", "MacBook Pro"}})}}),
                  "MacBook Pro", "Unknown"},
        ModelCase{"NameNotText",
                  attributes(QVariantMap{{"MacBookPro18,3", entry({{"model", 18}, {"marketingModel", "Fast"}})}}),
                  "Unknown", "Fast"},
        ModelCase{"NotListed", attributes(QVariantMap{{"MacBookAir10,1", entry({{"model", "MacBook Air"}})}}),
                  "MacBookPro18,3", "Unknown"},
        ModelCase{"NoLocalizable", attributes(QVariantMap{{"MacBookPro18,3", QVariantMap{{"model", "MacBook Pro"}}}}),
                  "MacBookPro18,3", "Unknown"},
        ModelCase{"EntryNotADictionary", attributes(QVariantMap{{"MacBookPro18,3", "MacBook Pro"}}), "MacBookPro18,3",
                  "Unknown"},
        ModelCase{"TopLevelNotADictionary", attributes(QVariantList{"MacBookPro18,3"}), "MacBookPro18,3", "Unknown"},
        ModelCase{"Garbled", "<plist><dict><key>MacBookPro18,3", "MacBookPro18,3", "Unknown"},
        ModelCase{"Missing", {}, "MacBookPro18,3", "Unknown"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FirmwareCase {
    const char *name;
    const char *vendor, *product, *version; // nullptr: not published
    const char *model, *marketing;
    friend void PrintTo(const FirmwareCase &c, std::ostream *os) { *os << c.name; }
};

class StatusFirmwareNames : public ::testing::TestWithParam<FirmwareCase>
{};

// A PC is in no model list: its firmware names it.
TEST_P(StatusFirmwareNames, NameAMachineTheModelListDoesNotKnow)
{
    const FirmwareCase &c = GetParam();
    QTemporaryDir root;
    // A null value writes no file, which differs from an empty one. The newline is added because
    // the kernel ends these fields with one.
    const auto dmi = [&](const char *field, const char *value) {
        if (value)
            writeFile(root.filePath(QStringLiteral("sys/class/dmi/id/") + QLatin1String(field)),
                      QByteArray(value) + "\n");
    };
    dmi("sys_vendor", c.vendor);
    dmi("product_name", c.product);
    dmi("product_version", c.version);
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);
    QTemporaryDir bundle;
    writeFile(bundle.filePath("Info.plist"), attributes(QVariantMap{}));
    // The list knows one identifier only, so just the case with that product name can be answered
    // from it.
    writeFile(bundle.filePath("SIMachineAttributes.plist"),
              attributes(QVariantMap{{"MacBookAir10,1", entry({{"model", "MacBook Air"}, {"marketingModel", "M1"}})}}));
    const QString previous = Bundle::main().root();
    Bundle::setMainRoot(bundle.path());
    const SystemStatusService::ModelData data = SystemStatusService::getModelData();
    Bundle::setMainRoot(previous);
    EXPECT_EQ(data.model, QString::fromUtf8(c.model));
    EXPECT_EQ(data.marketingModel, QString::fromUtf8(c.marketing));
}

// The product name becomes the model, and the marketing name joins vendor and version, or is the
// vendor alone when no version is published. Filler texts left in the firmware count as not
// published, so they give Unknown. In ListedWins the list entry takes precedence over the vendor
// and version.
INSTANTIATE_TEST_SUITE_P(
    Dmi, StatusFirmwareNames,
    ::testing::Values(FirmwareCase{"AllThree", "LENOVO", "20XW0055GE", "ThinkPad X1 Carbon Gen 9", "20XW0055GE",
                                   "LENOVO ThinkPad X1 Carbon Gen 9"},
                      FirmwareCase{"NoVersion", "Dell Inc.", "XPS 13 9310", nullptr, "XPS 13 9310", "Dell Inc."},
                      FirmwareCase{"Placeholders", "To Be Filled By O.E.M.", "System Product Name", "Default string",
                                   "Unknown", "Unknown"},
                      FirmwareCase{"NothingPublished", nullptr, nullptr, nullptr, "Unknown", "Unknown"},
                      FirmwareCase{"ListedWins", "Apple Inc.", "MacBookAir10,1", "1.0", "MacBook Air", "M1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Reads the real resource from the source tree, so an entry added there with a wrong shape fails
// here.
TEST(StatusModelNamesResource, EveryEntryNamesTheModelAndItsMarketingName)
{
    const auto value = PropertyList::readFile(ZENTIDY_SOURCE_DIR "/resources/bundle/SIMachineAttributes.plist");
    ASSERT_TRUE(value.has_value());
    const QVariantMap models = value->toMap();
    // Keeps the loop from passing with nothing checked if the top level is empty or not a
    // dictionary.
    EXPECT_GT(models.size(), 50);
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        const QVariantMap names = it.value().toMap().value("_LOCALIZABLE_").toMap();
        // A missing key or wrong nesting ends in an invalid variant, which fails this type check.
        // The prefix check alone would accept it, since every string starts with an empty one.
        EXPECT_EQ(names.value("model").typeId(), QMetaType::QString) << it.key().toStdString();
        EXPECT_TRUE(names.value("marketingModel").toString().startsWith(names.value("model").toString()))
            << it.key().toStdString();
    }
    EXPECT_EQ(models.value("MacBookAir10,1").toMap().value("_LOCALIZABLE_").toMap().value("marketingModel"),
              QVariant(QStringLiteral("MacBook Air (M1, 2020)")));
}
