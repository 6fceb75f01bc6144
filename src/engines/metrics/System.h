#pragma once

#include "platform/HostStats.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// In-process sampler of the machine's processor and memory state, read
// from HostStats. It never fails towards its callers: a reader that gets
// no answer writes one line (HostLog) and its caller gets zeros (-1 for the
// power limits). Values hold only the tick sample of their last usageCPU();
// everything else is static and stateless, and may run on any thread.
class System
{
public:
    enum class Unit { Byte, Kilobyte, Megabyte, Gigabyte };
    // Bytes in one unit: 1, 1024, 1048576, 1073741824.
    static double rawValue(Unit unit);
    // A unit only for exactly one of those four numbers.
    static std::optional<Unit> unitFromRawValue(double rawValue);

    enum class LOAD_AVG { SHORT, LONG };

    enum class ThermalLevel { Normal, Danger, Crisis, NotPublished, Unknown };
    static QString rawValue(ThermalLevel level); // "Normal", ..., "Not Published", "Unknown"
    static std::optional<ThermalLevel> thermalLevelFromRawValue(const QString &rawValue);

    // Percentages of the interval's ticks, and the number of ticks it held.
    struct CPUUsage {
        double system = 0, user = 0, idle = 0, nice = 0, total = 0;
    };
    // Gigabytes.
    struct MemoryUsage {
        double free = 0, active = 0, inactive = 0, wired = 0, compressed = 0;
    };
    // Gigabytes, as free(1) counts them: used = total - available.
    struct MemoryInUse {
        double total = 0, used = 0, available = 0, cache = 0, free = 0;
    };
    // -1 for a figure the machine does not publish.
    struct PowerLimit {
        double processorSpeed = -1.0;
        qint64 processorCount = -1;
        double schedulerTime = -1.0;
    };
    struct Uname {
        QString sysname, nodename, release, version, machine;
    };
    struct ProcessCounts {
        qint64 processCount = 0, threadCount = 0;
    };
    struct Uptime {
        qint64 days = 0, hrs = 0, mins = 0, secs = 0;
    };

    // The tick sample taken by this value's last usageCPU(); zero in a new value.
    HostCpuLoadInfo loadPrevious;

    System() = default;

    // The split since the stored sample (since start-up on a new value);
    // stores the new sample. An interval without ticks gives 0 everywhere.
    CPUUsage usageCPU();

    static MemoryUsage memoryUsage();
    static MemoryInUse memoryInUse();
    static double physicalMemory(Unit unit = Unit::Gigabyte);
    static qint64 physicalCores();
    static qint64 logicalCores();
    // The model identifier ("MacBookPro18,3"); empty when the machine names none.
    static QString model();
    static PowerLimit CPUPowerLimit();
    // The kernel's page size in bytes.
    static quint64 pageSize();

    // The hardware class ("x86_64", "arm64"); empty when unknown.
    static QString platform();
    static Uname uname();
    static QList<double> loadAverage(LOAD_AVG type = LOAD_AVG::LONG);
    // None where the kernel keeps no mach factor (Linux).
    static std::optional<QList<double>> machFactor();
    static ProcessCounts processCounts();
    static Uptime uptime();
    static ThermalLevel thermalLevel();

private:
    static HostBasicInfo hostBasicInfo();
    static HostCpuLoadInfo hostCPULoadInfo();
    static VmStatistics64 VMStatistics64();
    static HostMemoryInfo hostMemoryInfo();
    static HostLoadInfo hostLoadInfo();
    static ProcessorSetLoadInfo processorLoadInfo();
};
