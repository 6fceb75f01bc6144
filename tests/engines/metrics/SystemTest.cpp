/*
 * Checks System's figures against a fake host whose files live in a temporary directory, so a test
 * decides what the kernel appears to say. A test writes the proc or sys files it needs, calls
 * System, and compares both the returned values and the text that capturedLog collects. The
 * fixture installs its FakeHostStats as the current HostStats, which is how System's static
 * methods reach it without an argument. Files have to be written before the call that reads them,
 * and a file left unwritten is how most failure cases are produced. Two tests leave out the
 * fixture and read the real machine.
 */
#include "engines/metrics/System.h"

#include "platform/HostFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

#include <sys/utsname.h>
#include <unistd.h>

using namespace hostfixtures;
using testsupport::writeFile;

namespace {

// Adjacent literals are joined by the compiler, so ZENTIDY_SOURCE_DIR has to expand to a string
// literal. The result must equal the path that System.cpp puts in its log lines, or the
// comparisons of error text fail.
const std::string kSystemSource = ZENTIDY_SOURCE_DIR "/src/engines/metrics/System.cpp";

// Builds the whole expected line, newline included, so that comparing with it also proves nothing
// else was logged. For "thermalLevel()" and -5 it ends in ":thermalLevel() - kern_result_t = -5".
std::string kernelLine(const char *operation, int result)
{
    return "ERROR - " + kSystemSource + ":" + operation + " - kern_result_t = " + std::to_string(result) + "\n";
}

// Overrides the thermal level, the clock and uname, which the temporary directory does not supply
// here. Everything else is inherited and reads below the root passed to the constructor.
class FakeHostStats : public HostStats
{
public:
    using HostStats::HostStats;
    // Starts as a host that publishes no thermal level; a test has to set a result before
    // thermalValue has an effect.
    int thermalResult = HostStats::NotFound;
    quint32 thermalValue = 0;
    qint64 now = 0;
    bool unameFails = false;

    int thermalWarningLevel(quint32 &level) const override
    {
        // On failure the caller's variable stays untouched, so a test can set both a level and an
        // error and see that the level is not used.
        if (thermalResult == Success)
            level = thermalValue;
        return thermalResult;
    }
    qint64 currentTime() const override { return now; }
    // Without the failure flag this asks the real implementation, so the names are those of the
    // running kernel. The failure value is passed back without filling info.
    int uname(UnameInfo &info) const override { return unameFails ? -14 : HostStats::uname(info); }
};

// Member order matters: stats needs the path of root, and use needs stats. Destruction runs in
// reverse, so the override ends before the fake and its directory go away.
class SystemTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    FakeHostStats stats{root.path()};
    ScopedCurrent<HostStats> use{stats};
};

} // namespace

TEST_F(SystemTest, FirstSampleSplitsAllTicksSinceStartUpThenEachInterval)
{
    // The four counters add up to 10000, so 300 system ticks are 3 percent and 600 user ticks are
    // 6 percent. With no earlier sample, the first call counts from zero.
    writeProcStat(root.path(), {.user = 600, .nice = 100, .system = 300, .idle = 9000});
    System system;
    const System::CPUUsage first = system.usageCPU();
    EXPECT_DOUBLE_EQ(first.system, 3.0);
    EXPECT_DOUBLE_EQ(first.user, 6.0);
    EXPECT_DOUBLE_EQ(first.idle, 90.0);
    EXPECT_DOUBLE_EQ(first.nice, 1.0);
    EXPECT_DOUBLE_EQ(first.total, 10000.0);
    EXPECT_NEAR(first.system + first.user + first.idle + first.nice, 100.0, 1e-9);

    // Differences from the first sample are user 50, nice 0, system 25 and idle 25. They total 100
    // ticks, so each share equals its own difference.
    writeProcStat(root.path(), {.user = 650, .nice = 100, .system = 325, .idle = 9025});
    const System::CPUUsage second = system.usageCPU();
    EXPECT_DOUBLE_EQ(second.total, 100.0);
    EXPECT_DOUBLE_EQ(second.user, 50.0);
    EXPECT_DOUBLE_EQ(second.system, 25.0);
    EXPECT_DOUBLE_EQ(second.idle, 25.0);
    EXPECT_DOUBLE_EQ(second.nice, 0.0);
}

TEST_F(SystemTest, AnIntervalWithoutTicksGivesZerosNotNaN)
{
    writeProcStat(root.path(), {.user = 600, .nice = 100, .system = 300, .idle = 9000});
    System system;
    system.usageCPU();
    // The file has not changed since the previous call, so each difference is 0 and a plain
    // division would be 0/0. The shares must come out as 0 instead.
    const System::CPUUsage usage = system.usageCPU();
    EXPECT_EQ(usage.total, 0.0);
    for (double share : {usage.system, usage.user, usage.idle, usage.nice}) {
        EXPECT_FALSE(std::isnan(share));
        EXPECT_EQ(share, 0.0);
    }
}

TEST_F(SystemTest, ACounterBelowItsSampleCountsNoTicks)
{
    writeProcStat(root.path(), {.user = 600, .nice = 100, .system = 300, .idle = 9000});
    System system;
    system.usageCPU();
    // User falls from 600 to 10 and counts as 0 rather than wrapping around as an unsigned
    // difference. System adds 10 and idle 30, so the total is 40 and the shares are 25 and 75
    // percent.
    writeProcStat(root.path(), {.user = 10, .nice = 100, .system = 310, .idle = 9030});
    const System::CPUUsage usage = system.usageCPU();
    EXPECT_DOUBLE_EQ(usage.total, 40.0);
    EXPECT_DOUBLE_EQ(usage.user, 0.0);
    EXPECT_DOUBLE_EQ(usage.system, 25.0);
    EXPECT_DOUBLE_EQ(usage.idle, 75.0);
    // The lower reading still replaces the stored one, so the next interval is measured from 10
    // and not from the old 600.
    EXPECT_EQ(system.loadPrevious.cpuTicks[HostCpuLoadInfo::User], 10u);
}

TEST_F(SystemTest, CopiesAdvanceIndependently)
{
    writeProcStat(root.path(), {.user = 100, .idle = 100});
    System first;
    first.usageCPU();
    // The copy takes the previous sample, 200 ticks in total, with it. From here each object keeps
    // its own, so reading through one must not shorten the other's interval.
    System copy = first;
    writeProcStat(root.path(), {.user = 150, .idle = 150});
    EXPECT_DOUBLE_EQ(first.usageCPU().total, 100.0);
    writeProcStat(root.path(), {.user = 200, .idle = 200});
    // The counters now total 400. The copy last sampled at 200 and sees 200 ticks; first sampled
    // again at 300 and sees 100.
    EXPECT_DOUBLE_EQ(copy.usageCPU().total, 200.0);
    EXPECT_DOUBLE_EQ(first.usageCPU().total, 100.0);
}

// No stat file is written, so the read fails with -2. The caller gets zeros rather than an error
// value, and the log line is the sole sign of the failure.
TEST_F(SystemTest, UnreadableTicksWriteOneLineAndGiveZeros)
{
    System system;
    System::CPUUsage usage;
    const std::string out = capturedLog([&] { usage = system.usageCPU(); });
    EXPECT_EQ(out, kernelLine("hostCPULoadInfo()", -2));
    EXPECT_EQ(usage.total, 0.0);
    EXPECT_EQ(usage.idle, 0.0);
}

TEST_F(SystemTest, MemoryByPageClassInGigabytes)
{
    // The amounts are in units of 1024 bytes, so 1048576 of them make one gigabyte of 2^30 bytes.
    // Unevictable is reported as wired and Zswap as compressed.
    writeMeminfo(
        root.path(),
        {{"MemFree", 1048576}, {"Active", 2097152}, {"Inactive", 524288}, {"Unevictable", 262144}, {"Zswap", 131072}});
    ASSERT_EQ(stats.pageSize(), System::pageSize());
    const System::MemoryUsage memory = System::memoryUsage();
    EXPECT_DOUBLE_EQ(memory.free, 1.0);
    EXPECT_DOUBLE_EQ(memory.active, 2.0);
    EXPECT_DOUBLE_EQ(memory.inactive, 0.5);
    EXPECT_DOUBLE_EQ(memory.wired, 0.25);
    EXPECT_DOUBLE_EQ(memory.compressed, 0.125);
}

TEST_F(SystemTest, UnreadableMemoryWritesOneLineAndGivesZeros)
{
    // Starts with ones so that the zeros checked below must come from the call and not from
    // initialization.
    System::MemoryUsage memory{1, 1, 1, 1, 1};
    const std::string out = capturedLog([&] { memory = System::memoryUsage(); });
    EXPECT_EQ(out, kernelLine("VMStatistics64()", -2));
    for (double value : {memory.free, memory.active, memory.inactive, memory.wired, memory.compressed})
        EXPECT_EQ(value, 0.0);
}

TEST_F(SystemTest, InstalledMemoryInEachUnitAndCoreCounts)
{
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-7\n");
    const QString memory = root.filePath("sys/devices/system/memory");
    // The text is hexadecimal without a prefix: 0x40000000 is 1073741824 bytes. Read as decimal it
    // would give a far smaller memory.
    writeFile(memory + "/block_size_bytes", "40000000\n"); // 1 GiB
    // Memory size is the number of online blocks times the block size: 16 blocks of 2^30 bytes are
    // 17179869184 bytes, or 16384 megabytes.
    for (int i = 0; i < 16; ++i)
        writeFile(memory + QStringLiteral("/memory%1/online").arg(i), "1\n");
    EXPECT_DOUBLE_EQ(System::physicalMemory(), 16.0);
    EXPECT_DOUBLE_EQ(System::physicalMemory(System::Unit::Byte), 17179869184.0);
    EXPECT_DOUBLE_EQ(System::physicalMemory(System::Unit::Megabyte), 16384.0);
    // The range "0-7" includes both ends, which gives 8 cores.
    EXPECT_EQ(System::logicalCores(), 8);
    EXPECT_EQ(System::physicalCores(), 8);
}

// Each of the three getters does its own read and logs its own failure, so one missing source
// yields three identical lines. The -1 starting values show that the zeros were really returned.
TEST_F(SystemTest, UnreadableBasicInfoGivesZerosWithALineEach)
{
    double memory = -1;
    qint64 physical = -1, logical = -1;
    const std::string out = capturedLog([&] {
        memory = System::physicalMemory();
        physical = System::physicalCores();
        logical = System::logicalCores();
    });
    EXPECT_EQ(memory, 0.0);
    EXPECT_EQ(physical, 0);
    EXPECT_EQ(logical, 0);
    EXPECT_EQ(
        out, kernelLine("hostBasicInfo()", -2) + kernelLine("hostBasicInfo()", -2) + kernelLine("hostBasicInfo()", -2));
}

// A raw value and the unit it stands for, or nullopt when no unit has that value. GoogleTest finds
// PrintTo through the argument type and uses it to show the case in failure messages.
struct UnitCase {
    double raw;
    std::optional<System::Unit> unit;
    friend void PrintTo(const UnitCase &c, std::ostream *os) { *os << c.raw; }
};

class SystemUnit : public ::testing::TestWithParam<UnitCase>
{};

TEST_P(SystemUnit, FromRawValue)
{
    EXPECT_EQ(System::unitFromRawValue(GetParam().raw), GetParam().unit);
    // The way back can be checked just for raw values that name a unit; dereferencing an empty
    // optional would be undefined behaviour.
    if (GetParam().unit) {
        EXPECT_EQ(System::rawValue(*GetParam().unit), GetParam().raw);
    }
}

// Units are powers of 1024 and must match exactly: 1000 is not taken as a kilobyte, and 1024.5 is
// not rounded down to one.
INSTANTIATE_TEST_SUITE_P(Units, SystemUnit,
                         ::testing::Values(UnitCase{1, System::Unit::Byte}, UnitCase{1024, System::Unit::Kilobyte},
                                           UnitCase{1048576, System::Unit::Megabyte},
                                           UnitCase{1073741824, System::Unit::Gigabyte}, UnitCase{1000, std::nullopt},
                                           UnitCase{0, std::nullopt}, UnitCase{1024.5, std::nullopt}));

TEST(SystemThermalLevel, RawValuesMatchExactly)
{
    using L = System::ThermalLevel;
    // Converts each level to text and back, so the two mappings cannot drift apart for these five
    // levels.
    for (L level : {L::Normal, L::Danger, L::Crisis, L::NotPublished, L::Unknown})
        EXPECT_EQ(System::thermalLevelFromRawValue(System::rawValue(level)), level);
    EXPECT_EQ(System::rawValue(L::NotPublished), QStringLiteral("Not Published"));
    // Parsing keeps to the exact spelling: a missing space or a different letter case gives no
    // level instead of a near match.
    EXPECT_FALSE(System::thermalLevelFromRawValue("NotPublished").has_value());
    EXPECT_FALSE(System::thermalLevelFromRawValue("normal").has_value());
    EXPECT_FALSE(System::thermalLevelFromRawValue("Not published").has_value());
}

// Pairs the host's answer, a result code and a raw level, with the level System reports and
// whether an error line is expected.
struct ThermalCase {
    int result;
    quint32 level;
    System::ThermalLevel expected;
    bool writesLine;
    friend void PrintTo(const ThermalCase &c, std::ostream *os) { *os << c.result << '/' << c.level; }
};

// Uses WithParamInterface because TestWithParam would bring in ::testing::Test a second time
// beside the one from SystemTest.
class SystemThermal : public SystemTest, public ::testing::WithParamInterface<ThermalCase>
{};

TEST_P(SystemThermal, MapsTheWarningLevel)
{
    stats.thermalResult = GetParam().result;
    stats.thermalValue = GetParam().level;
    System::ThermalLevel level = System::ThermalLevel::Unknown;
    const std::string out = capturedLog([&] { level = System::thermalLevel(); });
    EXPECT_EQ(level, GetParam().expected);
    EXPECT_EQ(out, GetParam().writesLine ? kernelLine("thermalLevel()", GetParam().result) : std::string());
}

// Raw levels 0, 5 and 10 have names; 7 reads fine but has none, so it becomes Unknown without a
// log line. NotFound is an ordinary answer and stays silent, while the failure -5 is logged and
// falls back to Normal, even though the fake holds level 10.
INSTANTIATE_TEST_SUITE_P(Levels, SystemThermal,
                         ::testing::Values(ThermalCase{0, 0, System::ThermalLevel::Normal, false},
                                           ThermalCase{0, 5, System::ThermalLevel::Danger, false},
                                           ThermalCase{0, 10, System::ThermalLevel::Crisis, false},
                                           ThermalCase{0, 7, System::ThermalLevel::Unknown, false},
                                           ThermalCase{HostStats::NotFound, 0, System::ThermalLevel::NotPublished,
                                                       false},
                                           ThermalCase{-5, 10, System::ThermalLevel::Normal, true}));

// Runs without the fixture, so the answer comes from the real host implementation and not from the
// fake's default.
TEST(SystemThermalOnLinux, IsNotPublished)
{
    std::string out = capturedLog([] { EXPECT_EQ(System::thermalLevel(), System::ThermalLevel::NotPublished); });
    EXPECT_EQ(out, "");
}

TEST_F(SystemTest, PowerLimitsUnpublishedWriteOneLine)
{
    System::PowerLimit limit{1, 1, 1};
    const std::string out = capturedLog([&] { limit = System::CPUPowerLimit(); });
    EXPECT_EQ(out, kernelLine("CPUPowerLimit()", HostStats::NotFound));
    // For power limits -1 means "no figure"; zero would read as a processor throttled to nothing.
    // One log line covers the three fields.
    EXPECT_EQ(limit.processorSpeed, -1.0);
    EXPECT_EQ(limit.processorCount, -1);
    EXPECT_EQ(limit.schedulerTime, -1.0);
}

TEST_F(SystemTest, PowerLimitsFromCpufreqWithoutASchedulerLimit)
{
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-1\n");
    // The speed limit is the allowed maximum over the hardware maximum: 2400000 / 3200000 is 75
    // percent. The count comes from the online range, and schedulerTime keeps -1 without making
    // the call a failure.
    writeFile(root.filePath("sys/devices/system/cpu/cpufreq/policy0/scaling_max_freq"), "2400000\n");
    writeFile(root.filePath("sys/devices/system/cpu/cpufreq/policy0/cpuinfo_max_freq"), "3200000\n");
    System::PowerLimit limit;
    const std::string out = capturedLog([&] { limit = System::CPUPowerLimit(); });
    EXPECT_EQ(out, "");
    EXPECT_DOUBLE_EQ(limit.processorSpeed, 75.0);
    EXPECT_EQ(limit.processorCount, 2);
    EXPECT_EQ(limit.schedulerTime, -1.0);
}

TEST_F(SystemTest, LoadAveragesLongByDefaultAndShortFromTheLoadRecord)
{
    writeFile(root.filePath("proc/loadavg"), "1.500 0.750 0.000 2/100 77\n");
    EXPECT_EQ(System::loadAverage(), (QList<double>{1.5, 0.75, 0.0}));
    EXPECT_EQ(System::loadAverage(System::LOAD_AVG::SHORT), (QList<double>{1.5, 0.75, 0.0}));
    // With a single number in the file the list still has three entries, the absent ones filled
    // with 0.0, so callers can index it without checking its length.
    writeFile(root.filePath("proc/loadavg"), "2.25\n");
    EXPECT_EQ(System::loadAverage(System::LOAD_AVG::LONG), (QList<double>{2.25, 0.0, 0.0}));
    EXPECT_FALSE(System::machFactor().has_value());
}

TEST_F(SystemTest, UnreadableLoadGivesZeros)
{
    // The two ways of reading load fail differently: the default one gives zeros silently, while
    // the SHORT one also logs a line with -22.
    EXPECT_EQ(capturedLog([] { EXPECT_EQ(System::loadAverage(), (QList<double>{0, 0, 0})); }), "");
    const std::string out = capturedLog([] {
        EXPECT_EQ(System::loadAverage(System::LOAD_AVG::SHORT), (QList<double>{0, 0, 0}));
    });
    EXPECT_EQ(out, kernelLine("hostLoadInfo()", -22));
}

TEST_F(SystemTest, ProcessAndThreadCounts)
{
    // In "4/321" the second number is the total of scheduling entities, taken as the thread count.
    // Processes are counted from the numerically named directories made below.
    writeFile(root.filePath("proc/loadavg"), "0.1 0.2 0.3 4/321 99\n");
    for (const char *pid : {"1", "2", "3"})
        testsupport::makeDir(root.filePath(QStringLiteral("proc/") + pid));
    const System::ProcessCounts counts = System::processCounts();
    EXPECT_EQ(counts.processCount, 3);
    EXPECT_EQ(counts.threadCount, 321);
}

TEST_F(SystemTest, UnreadableProcessCountsGiveZerosAndALine)
{
    System::ProcessCounts counts{5, 5};
    const std::string out = capturedLog([&] { counts = System::processCounts(); });
    EXPECT_EQ(counts.processCount, 0);
    EXPECT_EQ(counts.threadCount, 0);
    EXPECT_EQ(out, kernelLine("processorLoadInfo()", HostStats::NotFound));
}

// An interval in seconds and its split into days, hours, minutes and seconds.
struct UptimeCase {
    qint64 secondsSinceBoot;
    System::Uptime expected;
    friend void PrintTo(const UptimeCase &c, std::ostream *os) { *os << c.secondsSinceBoot; }
};

class SystemUptime : public SystemTest, public ::testing::WithParamInterface<UptimeCase>
{};

TEST_P(SystemUptime, SplitsSecondsSinceStartUp)
{
    writeProcStat(root.path(), {}, 1'700'000'000);
    // The boot time is fixed in the stat file and the clock is set relative to it, so the result
    // does not depend on when the test runs.
    stats.now = 1'700'000'000 + GetParam().secondsSinceBoot;
    const System::Uptime up = System::uptime();
    EXPECT_EQ(up.days, GetParam().expected.days);
    EXPECT_EQ(up.hrs, GetParam().expected.hrs);
    EXPECT_EQ(up.mins, GetParam().expected.mins);
    EXPECT_EQ(up.secs, GetParam().expected.secs);
}

// 90061 is 86400 + 3600 + 60 + 1, one of each part. A clock behind the boot time gives negative
// parts, because integer division and remainder truncate toward zero.
INSTANTIATE_TEST_SUITE_P(Intervals, SystemUptime,
                         ::testing::Values(UptimeCase{90061, {1, 1, 1, 1}}, UptimeCase{59, {0, 0, 0, 59}},
                                           UptimeCase{0, {0, 0, 0, 0}}, UptimeCase{-90061, {-1, -1, -1, -1}}));

TEST_F(SystemTest, UnreadableBootTimeWritesTheErrnoLine)
{
    System::Uptime up{1, 1, 1, 1};
    const std::string out = capturedLog([&] { up = System::uptime(); });
    // This failure is reported as an errno, not as a kern_result_t, so kernelLine cannot build the
    // text. On Linux errno 2 is ENOENT, the missing file.
    EXPECT_EQ(out, "ERROR - " + kSystemSource + ":uptime() - errno = 2\n");
    EXPECT_EQ(up.days + up.hrs + up.mins + up.secs, 0);
}

TEST_F(SystemTest, UnameAsTheKernelSaysOrFiveEmptyTexts)
{
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    const System::Uname ours = System::uname();
    EXPECT_EQ(ours.sysname, QString::fromUtf8(names.sysname));
    EXPECT_EQ(ours.release, QString::fromUtf8(names.release));
    EXPECT_EQ(ours.machine, QString::fromUtf8(names.machine));
    EXPECT_EQ(System::platform(), QString::fromUtf8(names.machine));

    stats.unameFails = true;
    // Filled with text beforehand so the check proves that a failed call empties all five fields.
    // Unlike most other failures here, it logs nothing.
    System::Uname failed{"x", "x", "x", "x", "x"};
    EXPECT_EQ(capturedLog([&] { failed = System::uname(); }), "");
    for (const QString &text : {failed.sysname, failed.nodename, failed.release, failed.version, failed.machine})
        EXPECT_TRUE(text.isEmpty());
}

TEST_F(SystemTest, ModelIdentifierFromFirmware)
{
    // Before the file exists the model is an empty string. Afterwards the trailing newline is
    // stripped but the comma is kept.
    EXPECT_EQ(System::model(), QString());
    writeFile(root.filePath("sys/class/dmi/id/product_name"), "Mac14,7\n");
    EXPECT_EQ(System::model(), QStringLiteral("Mac14,7"));
}

TEST(SystemOnThisMachine, FiguresAgreeWithTheCLibrary)
{
    EXPECT_EQ(System::logicalCores(), ::sysconf(_SC_NPROCESSORS_ONLN));
    System system;
    // The first sample covers the ticks since boot, so the total is above zero on a running
    // machine without waiting for an interval to pass.
    const System::CPUUsage usage = system.usageCPU();
    EXPECT_GT(usage.total, 0.0);
    EXPECT_NEAR(usage.system + usage.user + usage.idle + usage.nice, 100.0, 1e-6);
    EXPECT_GT(System::memoryUsage().free, 0.0);
}
