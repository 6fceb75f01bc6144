/*
 * Checks the figures HostStats derives from /proc and /sys: processor ticks, memory, cores, load,
 * power and single processes. Nearly every test writes a small tree under a temporary root, builds
 * a HostStats on that path, calls one reader and compares both the returned code and the record it
 * filled. Records are often preset with marker values, which show whether a failing call left them
 * alone or a succeeding one overwrote them. The basic figures are kept by the object after their
 * first success, so a test that changes those files must mind which object it asks. The last test
 * reads the running machine instead of a tree.
 */
#include "platform/HostStats.h"

#include "platform/HostFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

using namespace hostfixtures;
using testsupport::makeDir;
using testsupport::writeFile;

TEST(HostStats, FoldsLinuxTickClassesIntoFour)
{
    QTemporaryDir root;
    // Each class has its own amount, so a tick put in the wrong sum shows. Steal is large enough
    // that adding it to any of the four would be plain.
    writeProcStat(
        root.path(),
        {.user = 100, .nice = 7, .system = 50, .idle = 1000, .iowait = 30, .irq = 4, .softirq = 6, .steal = 500});
    HostCpuLoadInfo info;
    ASSERT_EQ(HostStats(root.path()).hostCpuLoadInfo(info), HostStats::Success);
    EXPECT_EQ(info.cpuTicks[HostCpuLoadInfo::User], 100u);
    EXPECT_EQ(info.cpuTicks[HostCpuLoadInfo::Nice], 7u);
    EXPECT_EQ(info.cpuTicks[HostCpuLoadInfo::System], 60u); // system + irq + softirq
    EXPECT_EQ(info.cpuTicks[HostCpuLoadInfo::Idle], 1030u); // idle + iowait; steal left out
}

TEST(HostStats, UnreadableOrGarbledStatLeavesTheRecordAlone)
{
    QTemporaryDir root;
    HostCpuLoadInfo info;
    // Marker values that must survive all three failures: no file at all, a cpu line with a word
    // among its numbers, and a file without a cpu line.
    info.cpuTicks = {1, 2, 3, 4};
    EXPECT_LT(HostStats(root.path()).hostCpuLoadInfo(info), 0);
    writeFile(root.filePath("proc/stat"), "cpu  12 x 3\n");
    EXPECT_LT(HostStats(root.path()).hostCpuLoadInfo(info), 0);
    writeFile(root.filePath("proc/stat"), "intr 1\n");
    EXPECT_LT(HostStats(root.path()).hostCpuLoadInfo(info), 0);
    EXPECT_EQ(info.cpuTicks, (std::array<quint64, 4>{1, 2, 3, 4}));
}

TEST(HostStats, MapsMeminfoClassesToPages)
{
    QTemporaryDir root;
    writeMeminfo(root.path(),
                 {{"MemTotal", 16777216},
                  {"MemFree", 1048576},
                  {"Active", 400},
                  {"Inactive", 800},
                  {"Unevictable", 40},
                  {"SUnreclaim", 16},
                  {"KernelStack", 8},
                  {"PageTables", 16},
                  {"Zswap", 64},
                  {"Cached", 99999}});
    const HostStats stats(root.path());
    VmStatistics64 vm;
    ASSERT_EQ(stats.vmStatistics64(vm), HostStats::Success);
    // Meminfo counts in kB and the record in pages, so the page size decides the result: 400 kB is
    // 100 pages of 4 KiB or 25 of 16 KiB.
    const quint64 kbPerPage = stats.pageSize() / 1024;
    EXPECT_EQ(vm.freeCount, 1048576 / kbPerPage);
    EXPECT_EQ(vm.activeCount, 400 / kbPerPage);
    EXPECT_EQ(vm.inactiveCount, 800 / kbPerPage);
    // Unevictable 40, SUnreclaim 16, KernelStack 8 and PageTables 16 make 80 kB. They are summed
    // before the division: with 16 KiB pages that gives 5, while dividing each one first would
    // give 2 + 1 + 0 + 1 = 4. Cached belongs to none of the counts.
    EXPECT_EQ(vm.wireCount, 80 / kbPerPage);
    EXPECT_EQ(vm.compressorPageCount, 64 / kbPerPage);
}

TEST(HostStats, KernelWithoutZswapCompressesNothing)
{
    QTemporaryDir root;
    writeMeminfo(root.path(), {{"MemFree", 4096}, {"Active", 4096}, {"Inactive", 4096}});
    VmStatistics64 vm;
    // Preset so that a missing Zswap line must write a zero and not just leave the field
    // untouched.
    vm.compressorPageCount = 77;
    ASSERT_EQ(HostStats(root.path()).vmStatistics64(vm), HostStats::Success);
    EXPECT_EQ(vm.compressorPageCount, 0u);
    // The classes that make up wired memory are missing as well, and each counts as zero without
    // failing the call.
    EXPECT_EQ(vm.wireCount, 0u);
}

TEST(HostStats, MeminfoWithoutTheMainClassesFails)
{
    QTemporaryDir root;
    // MemFree, Active and Inactive are missing. Unlike Zswap they have no sensible zero, so the
    // call fails.
    writeMeminfo(root.path(), {{"MemTotal", 4096}});
    VmStatistics64 vm;
    EXPECT_LT(HostStats(root.path()).vmStatistics64(vm), 0);
}

namespace {

struct MemoryCase {
    const char *name;
    QList<QPair<QByteArray, quint64>> meminfo; // kB
    // Expected figures in kB like the input; the test multiplies them by 1024 because the record
    // holds bytes.
    quint64 totalKb, usedKb, availableKb, cacheKb;
    // GoogleTest finds this by argument lookup and prints the case's name in place of its raw
    // bytes.
    friend void PrintTo(const MemoryCase &c, std::ostream *os) { *os << c.name; }
};

class HostStatsMemory : public ::testing::TestWithParam<MemoryCase>
{};

} // namespace

// free(1): used = MemTotal - MemAvailable; buff/cache = Buffers + Cached +
// SReclaimable. Without MemAvailable (kernels before 3.14) free memory and
// that cache are available.
TEST_P(HostStatsMemory, UsedIsTotalLessAvailableAsFreeCountsIt)
{
    const MemoryCase &c = GetParam();
    QTemporaryDir root;
    writeMeminfo(root.path(), c.meminfo);
    HostMemoryInfo m;
    ASSERT_EQ(HostStats(root.path()).hostMemoryInfo(m), HostStats::Success);
    EXPECT_EQ(m.total, c.totalKb * 1024);
    EXPECT_EQ(m.used(), c.usedKb * 1024);
    EXPECT_EQ(m.available, c.availableKb * 1024);
    EXPECT_EQ(m.cache, c.cacheKb * 1024);
}

// In the first case 25165824 - 23068672 leaves 2097152 kB used, and 102400 + 20971520 + 524288
// gives the cache of 21598208. In the second, available is 1048576 + 1024 + 2097152 = 3146752,
// which leaves 1047552 used. In the third, 1200 available is cut to the total of 1000, so used is
// 0 and the unsigned subtraction can't wrap.
INSTANTIATE_TEST_SUITE_P(Meminfo, HostStatsMemory,
                         ::testing::Values(
                             // A 24 GB desktop with a warm page cache: 2 GB used, 22 GB available.
                             MemoryCase{"WarmCacheIsNotUsed",
                                        {{"MemTotal", 25165824},
                                         {"MemFree", 1048576},
                                         {"MemAvailable", 23068672},
                                         {"Buffers", 102400},
                                         {"Cached", 20971520},
                                         {"SReclaimable", 524288},
                                         {"Active", 9000000},
                                         {"Inactive", 9500000}},
                                        25165824,
                                        2097152,
                                        23068672,
                                        21598208},
                             MemoryCase{
                                 "OldKernelEstimatesAvailable",
                                 {{"MemTotal", 4194304}, {"MemFree", 1048576}, {"Buffers", 1024}, {"Cached", 2097152}},
                                 4194304,
                                 1047552,
                                 3146752,
                                 2098176},
                             MemoryCase{"AvailableNeverAboveTotal",
                                        {{"MemTotal", 1000}, {"MemFree", 900}, {"MemAvailable", 1200}},
                                        1000,
                                        0,
                                        1000,
                                        0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostStats, MeminfoWithoutTotalLeavesTheMemoryRecordAlone)
{
    QTemporaryDir root;
    HostMemoryInfo m;
    // A marker that must outlast both failures, first without a meminfo file and then with one
    // that lacks MemTotal.
    m.total = 7;
    EXPECT_LT(HostStats(root.path()).hostMemoryInfo(m), 0);
    writeMeminfo(root.path(), {{"MemFree", 4096}, {"MemAvailable", 4096}});
    EXPECT_LT(HostStats(root.path()).hostMemoryInfo(m), 0);
    EXPECT_EQ(m.total, 7u);
}

namespace {

void writeCpu(const QString &root, int cpu, int package, int core)
{
    // Processors with the same package and core numbers are threads of one core.
    const QString dir = root + QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
    writeFile(dir + "physical_package_id", QByteArray::number(package) + '\n');
    writeFile(dir + "core_id", QByteArray::number(core) + '\n');
}

} // namespace

TEST(HostStats, CountsCoresFromTopologyAndMemoryFromOnlineBlocks)
{
    QTemporaryDir root;
    // Two cores with two threads each, cpu 4 offline.
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-3\n");
    // The online processors give two distinct pairs of package and core, (0,0) and (0,1), hence
    // two cores. Processor 4 has a third pair and would make it three if offline processors were
    // counted.
    writeCpu(root.path(), 0, 0, 0);
    writeCpu(root.path(), 1, 0, 0);
    writeCpu(root.path(), 2, 0, 1);
    writeCpu(root.path(), 3, 0, 1);
    writeCpu(root.path(), 4, 0, 2);
    const QString memory = root.filePath("sys/devices/system/memory");
    writeFile(memory + "/block_size_bytes", "8000000\n"); // hex: 128 MiB
    // Blocks 0 to 2 are online and 3 is not. With block 4, which has no such file and counts as
    // online, four blocks of 128 MiB make 512 MiB.
    for (int i = 0; i < 4; ++i)
        writeFile(memory + QStringLiteral("/memory%1/online").arg(i), i == 3 ? "0\n" : "1\n");
    makeDir(memory + "/memory4"); // no "online" file: cannot go offline
    // A total of 1 kB can't be mistaken for the sum of the blocks, so the check on maxMem shows
    // which source was used.
    writeMeminfo(root.path(), {{"MemTotal", 1}, {"MemFree", 1}, {"Active", 1}, {"Inactive", 1}});

    HostBasicInfo info;
    ASSERT_EQ(HostStats(root.path()).hostBasicInfo(info), HostStats::Success);
    EXPECT_EQ(info.logicalCpu, 4);
    EXPECT_EQ(info.physicalCpu, 2);
    EXPECT_EQ(info.maxMem, 4ull * 128 * 1024 * 1024);
}

// The memory blocks are hundreds of files on a large machine; a status page
// refreshing every few seconds must not read them again.
TEST(HostStats, TheStaticFiguresAreReadOnceAndAFailureIsNotRemembered)
{
    QTemporaryDir root;
    // One object serves all the calls here, since what is tested is what it remembers between
    // them.
    HostStats stats(root.path());
    HostBasicInfo info;
    // The next call on this object succeeds, so the failure must not have been stored as the
    // answer.
    EXPECT_LT(stats.hostBasicInfo(info), 0); // nothing published yet

    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-1\n");
    writeMeminfo(root.path(), {{"MemTotal", 2048}, {"MemFree", 1}, {"Active", 1}, {"Inactive", 1}});
    ASSERT_EQ(stats.hostBasicInfo(info), HostStats::Success);
    EXPECT_EQ(info.logicalCpu, 2);
    EXPECT_EQ(info.maxMem, 2048u * 1024);

    // Both sources now give other figures. The second call must still answer 2 processors and 2048
    // kB, which shows that it did not read them again.
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-7\n");
    writeMeminfo(root.path(), {{"MemTotal", 4096}, {"MemFree", 1}, {"Active", 1}, {"Inactive", 1}});
    // A fresh record, so the old figures can only come from the object and not from what the first
    // call left behind.
    HostBasicInfo again;
    ASSERT_EQ(stats.hostBasicInfo(again), HostStats::Success);
    EXPECT_EQ(again.logicalCpu, 2);
    EXPECT_EQ(again.maxMem, 2048u * 1024);
}

TEST(HostStats, FallsBackToMemTotalAndThreadsWhenSysfsIsThin)
{
    QTemporaryDir root;
    // The list mixes a single number and a range: 0, 2 and 3 make three processors. With no
    // topology files each counts as a core of its own, and with no memory blocks the total comes
    // from meminfo.
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0,2-3\n");
    writeMeminfo(root.path(), {{"MemTotal", 2048}, {"MemFree", 1}, {"Active", 1}, {"Inactive", 1}});
    HostBasicInfo info;
    ASSERT_EQ(HostStats(root.path()).hostBasicInfo(info), HostStats::Success);
    EXPECT_EQ(info.logicalCpu, 3);
    EXPECT_EQ(info.physicalCpu, 3);
    EXPECT_EQ(info.maxMem, 2048u * 1024);
}

TEST(HostStats, NoProcessorListIsAFailure)
{
    QTemporaryDir root;
    HostBasicInfo info;
    // The processor list is the one source without a fallback: the thin tree above still had it,
    // and this empty one does not.
    EXPECT_LT(HostStats(root.path()).hostBasicInfo(info), 0);
}

TEST(HostStats, PowerStatusFromCpufreqPolicies)
{
    QTemporaryDir root;
    writeFile(root.filePath("sys/devices/system/cpu/online"), "0-1\n");
    const QString cpufreq = root.filePath("sys/devices/system/cpu/cpufreq");
    // Policy 0 is held to 1500000 of 3000000, or 50%, and policy 1 runs at its full 100%, which
    // together give a limit of 75%.
    writeFile(cpufreq + "/policy0/scaling_max_freq", "1500000\n");
    writeFile(cpufreq + "/policy0/cpuinfo_max_freq", "3000000\n");
    writeFile(cpufreq + "/policy1/scaling_max_freq", "3000000\n");
    writeFile(cpufreq + "/policy1/cpuinfo_max_freq", "3000000\n");
    CpuPowerStatus status;
    ASSERT_EQ(HostStats(root.path()).cpuPowerStatus(status), HostStats::Success);
    // The fields are optional. The -1 stands in for a missing value, so that it fails the
    // comparison instead of being read while empty.
    EXPECT_DOUBLE_EQ(status.speedLimit.value_or(-1), 75.0);
    EXPECT_EQ(status.availableCpus.value_or(-1), 2);
    EXPECT_FALSE(status.schedulerLimit.has_value());
}

TEST(HostStats, NoCpufreqPublishesNoPowerStatus)
{
    QTemporaryDir root;
    CpuPowerStatus status;
    // NotFound is checked by its exact value, as it says that the figure isn't published here,
    // while tests of broken input accept any negative code.
    EXPECT_EQ(HostStats(root.path()).cpuPowerStatus(status), HostStats::NotFound);
}

TEST(HostStats, LoadProcessesAndBootTime)
{
    QTemporaryDir root;
    // The averages are expected in thousandths, so 1.50 becomes 1500. The number after the slash,
    // 245, is the count of threads.
    writeFile(root.filePath("proc/loadavg"), "1.50 0.75 0.00 3/245 9876\n");
    for (const char *pid : {"1", "42", "977"})
        makeDir(root.filePath(QStringLiteral("proc/") + pid));
    // A folder of /proc whose name is no number must not be taken for a process.
    makeDir(root.filePath("proc/sys"));
    // Only the boot time matters here, so all the tick counts are left at zero.
    writeProcStat(root.path(), {}, 1234567890);
    const HostStats stats(root.path());

    HostLoadInfo load;
    ASSERT_EQ(stats.hostLoadInfo(load), HostStats::Success);
    EXPECT_EQ(load.avenrun, (std::array<qint32, 3>{1500, 750, 0}));
    EXPECT_FALSE(load.machFactorPublished);

    ProcessorSetLoadInfo processes;
    ASSERT_EQ(stats.processorSetLoadInfo(processes), HostStats::Success);
    EXPECT_EQ(processes.taskCount, 3);
    EXPECT_EQ(processes.threadCount, 245);

    QList<qint64> pids;
    ASSERT_EQ(stats.tasks(pids), HostStats::Success);
    EXPECT_EQ(pids, (QList<qint64>{1, 42, 977}));

    qint64 boot = 0;
    ASSERT_EQ(stats.bootTime(boot), HostStats::Success);
    EXPECT_EQ(boot, 1234567890);
}

TEST(HostStats, ModelComesFromDmiTrimmed)
{
    QTemporaryDir root;
    EXPECT_EQ(HostStats(root.path()).model(), QString());
    // The space and the line break after the name must both be trimmed, and before this file
    // exists the model is an empty string, not an error.
    writeFile(root.filePath("sys/class/dmi/id/product_name"), "MacBookPro18,3 \n");
    EXPECT_EQ(HostStats(root.path()).model(), QStringLiteral("MacBookPro18,3"));
}

TEST(HostStats, LinuxPublishesNoThermalLevel)
{
    quint32 level = 3;
    // Built without a root, since the answer doesn't depend on any file the test could write.
    EXPECT_EQ(HostStats().thermalWarningLevel(level), HostStats::NotFound);
}

struct StateCase {
    char state;
    qint8 status;
    friend void PrintTo(const StateCase &c, std::ostream *os) { *os << c.state; }
};

class HostStatsProcessState : public ::testing::TestWithParam<StateCase>
{};

TEST_P(HostStatsProcessState, MapsTheKernelStateLetter)
{
    QTemporaryDir root;
    // The state letter is the first field after the name in parentheses. This tree has no status
    // file for the process, and the record must still be read.
    writeFile(root.filePath("proc/7/stat"), QByteArray("7 (sh) ") + GetParam().state + " 1 7 7 0 -1\n");
    ProcessRecord record;
    ASSERT_EQ(HostStats(root.path()).processRecord(7, record), HostStats::Success);
    EXPECT_EQ(record.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(States, HostStatsProcessState,
                         ::testing::Values(StateCase{'R', 2}, StateCase{'S', 3}, StateCase{'D', 3}, StateCase{'I', 3},
                                           StateCase{'T', 4}, StateCase{'t', 4}, StateCase{'Z', 5}, StateCase{'X', 5}));

TEST(HostStats, ReadsAProcessRecordWhoseNameHoldsParentheses)
{
    QTemporaryDir root;
    // The name itself holds parentheses, so the fields start after the last closing one: S, parent
    // 12, group 30. Cutting at the first would take "b" for the state.
    writeFile(root.filePath("proc/31/stat"), "31 (a) b (c) S 12 30 30 0 -1 4194560 0\n");
    // The Uid line lists the real, effective, saved and file system ids in that order. The record
    // takes the second, 1001, and four different values make any other choice show.
    writeFile(root.filePath("proc/31/status"), "Name:\ta) b (c\nUid:\t1000\t1001\t1002\t1003\nGid:\t0\n");
    ProcessRecord record;
    ASSERT_EQ(HostStats(root.path()).processRecord(31, record), HostStats::Success);
    EXPECT_EQ(record.command, QByteArray("a) b (c"));
    EXPECT_EQ(record.ppid, 12);
    EXPECT_EQ(record.pgid, 30);
    EXPECT_EQ(record.uid, 1001u);
    EXPECT_EQ(record.status, 3);
    EXPECT_LT(HostStats(root.path()).processRecord(32, record), 0);
}

struct ElfCase {
    const char *name;
    QByteArray header; // bytes 0..19
    qint32 cpuType;
    friend void PrintTo(const ElfCase &c, std::ostream *os) { *os << c.name; }
};

class HostStatsCpuType : public ::testing::TestWithParam<ElfCase>
{};

TEST_P(HostStatsCpuType, ReadsTheExecutablesElfMachine)
{
    QTemporaryDir root;
    // On Linux this path is a link to the program; a plain file does as well for reading. The
    // zeros after the 20 header bytes make it longer than the part that matters.
    writeFile(root.filePath("proc/5/exe"), GetParam().header + QByteArray(64, '\0'));
    qint32 type = 0;
    ASSERT_EQ(HostStats(root.path()).processCpuType(5, type), HostStats::Success);
    EXPECT_EQ(type, GetParam().cpuType);
}

namespace {
QByteArray elf(char elfClass, char data, quint8 machineLow, quint8 machineHigh)
{
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    QByteArray h("\x7f"
                 "ELF",
                 4);
    // Byte 4 is the class, 1 for 32-bit and 2 for 64-bit, and byte 5 the byte order, 1 for
    // little-endian and 2 for big-endian.
    h += elfClass;
    h += data;
    // 4 + 1 + 1 + 12 bytes bring the header to 18, just where the machine number begins.
    h += QByteArray(12, '\0');
    // e_machine at offset 18 in the file's byte order
    h.append(char(data == 1 ? machineLow : machineHigh));
    h.append(char(data == 1 ? machineHigh : machineLow));
    return h;
}
} // namespace

// The big-endian case stores 21 as the bytes 0, 21 and the others put the low byte first, so a
// reader that ignores the byte order fails one of them. The riscv case is a valid file with no
// type of its own here, and gets CpuTypeAny with Success, not an error.
INSTANTIATE_TEST_SUITE_P(Machines, HostStatsCpuType,
                         ::testing::Values(ElfCase{"x86_64", elf(2, 1, 62, 0), HostStats::CpuTypeX86_64},
                                           ElfCase{"i386", elf(1, 1, 3, 0), HostStats::CpuTypeX86},
                                           ElfCase{"aarch64", elf(2, 1, 183, 0), HostStats::CpuTypeArm64},
                                           ElfCase{"ppc64be", elf(2, 2, 21, 0), HostStats::CpuTypePowerPC64},
                                           ElfCase{"riscv", elf(2, 1, 243, 0), HostStats::CpuTypeAny}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostStats, CpuTypeOfAnUnreadableOrForeignExecutableFails)
{
    QTemporaryDir root;
    // Must still be 99 after both failures, a missing file and a script that lacks the ELF mark.
    qint32 type = 99;
    EXPECT_LT(HostStats(root.path()).processCpuType(5, type), 0);
    writeFile(root.filePath("proc/6/exe"), "#!/bin/sh\necho not an elf file at all\n");
    EXPECT_LT(HostStats(root.path()).processCpuType(6, type), 0);
    EXPECT_EQ(type, 99);
}

TEST(HostStats, TheMachinesOwnFiguresAreSane)
{
    const HostStats stats;
    HostBasicInfo basic;
    ASSERT_EQ(stats.hostBasicInfo(basic), HostStats::Success);
    EXPECT_EQ(basic.logicalCpu, ::sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(basic.logicalCpu, basic.physicalCpu);
    // At least, not equal: memory blocks also cover what the kernel keeps back for itself and
    // leaves out of its page count.
    EXPECT_GE(basic.maxMem, quint64(::sysconf(_SC_PHYS_PAGES)) * quint64(::sysconf(_SC_PAGESIZE)));
    qint32 type = 0;
    // The test's own process is sure to exist and its executable to be readable, and its type is
    // the architecture this file was compiled for.
    ASSERT_EQ(stats.processCpuType(::getpid(), type), HostStats::Success);
#if defined(__x86_64__)
    EXPECT_EQ(type, HostStats::CpuTypeX86_64);
#elif defined(__aarch64__)
    EXPECT_EQ(type, HostStats::CpuTypeArm64);
#endif
}
