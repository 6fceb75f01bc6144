/*
 * Turns the host's raw counters and records into percentages, gigabytes, named levels and uptime
 * parts. Most figures come through read(), which logs a failed call and hands back a zero record,
 * so the conversions behind it need no error path of their own. Power limits, uptime, uname and
 * the thermal level ask HostStats directly, because each has its own answer to a failure. Only
 * usageCPU() depends on earlier calls: it compares the present tick counters with those its object
 * stored last time, so two users of one object shorten each other's intervals.
 */
#include "engines/metrics/System.h"

#include "engines/metrics/HostLog.h"

namespace {

// 2^30, shared by the unit table and the memory figures, so that both speak of the same gigabyte.
constexpr double kGigabyte = 1073741824.0;

// One kernel record; zero-filled, after the failure line, when the read fails.
template <typename Record>
Record read(int (HostStats::*reader)(Record &) const, const char *name)
{
    Record record;
    // The pointer to member fixes both the call to make and the type of Record, so a new reader
    // needs only a one-line wrapper.
    if (const int result = (HostStats::current().*reader)(record); result != HostStats::Success) {
        HostLog::kernelError(__FILE__, name, result);
        // Returns a fresh record instead of the local one, so nothing a failing reader may have
        // written to it reaches the callers.
        return {};
    }
    return record;
}

} // namespace

double System::rawValue(Unit unit)
{
    switch (unit) {
    case Unit::Byte: return 1.0;
    case Unit::Kilobyte: return 1024.0;
    case Unit::Megabyte: return 1048576.0;
    case Unit::Gigabyte: return kGigabyte;
    }
    // Reached only by a value outside the enumerators; 1.0 keeps the division in physicalMemory()
    // defined.
    return 1.0;
}

std::optional<System::Unit> System::unitFromRawValue(double value)
{
    for (Unit unit : {Unit::Byte, Unit::Kilobyte, Unit::Megabyte, Unit::Gigabyte}) {
        // Exact comparison of doubles works here because all four numbers are powers of two and
        // have an exact representation; 1000.0 matches none of them.
        if (rawValue(unit) == value)
            return unit;
    }
    return std::nullopt;
}

QString System::rawValue(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::Normal: return QStringLiteral("Normal");
    case ThermalLevel::Danger: return QStringLiteral("Danger");
    case ThermalLevel::Crisis: return QStringLiteral("Crisis");
    case ThermalLevel::NotPublished: return QStringLiteral("Not Published");
    case ThermalLevel::Unknown: return QStringLiteral("Unknown");
    }
    return QStringLiteral("Unknown");
}

std::optional<System::ThermalLevel> System::thermalLevelFromRawValue(const QString &value)
{
    for (ThermalLevel level : {ThermalLevel::Normal, ThermalLevel::Danger, ThermalLevel::Crisis,
                               ThermalLevel::NotPublished, ThermalLevel::Unknown}) {
        // Compares the whole text with case: "Normal" is found, "normal" is not.
        if (rawValue(level) == value)
            return level;
    }
    return std::nullopt;
}

HostBasicInfo System::hostBasicInfo()
{
    return read(&HostStats::hostBasicInfo, "hostBasicInfo()");
}

HostCpuLoadInfo System::hostCPULoadInfo()
{
    return read(&HostStats::hostCpuLoadInfo, "hostCPULoadInfo()");
}

VmStatistics64 System::VMStatistics64()
{
    return read(&HostStats::vmStatistics64, "VMStatistics64()");
}

HostMemoryInfo System::hostMemoryInfo()
{
    return read(&HostStats::hostMemoryInfo, "hostMemoryInfo()");
}

HostLoadInfo System::hostLoadInfo()
{
    return read(&HostStats::hostLoadInfo, "hostLoadInfo()");
}

ProcessorSetLoadInfo System::processorLoadInfo()
{
    return read(&HostStats::processorSetLoadInfo, "processorLoadInfo()");
}

// Splits the ticks since the stored sample. With 30 user, 10 system, 60 idle and 0 nice ticks
// gained, total is 100 and the shares are 30, 10, 60 and 0 percent.
System::CPUUsage System::usageCPU()
{
    const HostCpuLoadInfo load = hostCPULoadInfo();
    // A counter below its stored value (a failed read gave zeros after a good
    // one) says nothing about the interval: it counts no ticks.
    const auto diff = [&](int state) {
        const quint64 now = load.cpuTicks[size_t(state)];
        const quint64 before = loadPrevious.cpuTicks[size_t(state)];
        return now >= before ? double(now - before) : 0.0;
    };
    const double userDiff = diff(HostCpuLoadInfo::User);
    const double systemDiff = diff(HostCpuLoadInfo::System);
    const double idleDiff = diff(HostCpuLoadInfo::Idle);
    const double niceDiff = diff(HostCpuLoadInfo::Nice);
    // Stored even when the read failed and gave zeros; the next good read is then measured from
    // zero, as on a new object.
    loadPrevious = load;

    CPUUsage usage;
    usage.total = ((systemDiff + userDiff) + niceDiff) + idleDiff;
    // No ticks in the interval: nothing to split, so no NaN reaches the rows.
    if (usage.total > 0.0) {
        usage.system = systemDiff / usage.total * 100.0;
        usage.user = userDiff / usage.total * 100.0;
        usage.idle = idleDiff / usage.total * 100.0;
        usage.nice = niceDiff / usage.total * 100.0;
    }
    return usage;
}

quint64 System::pageSize()
{
    return HostStats::current().pageSize();
}

System::MemoryUsage System::memoryUsage()
{
    const VmStatistics64 stats = VMStatistics64();
    const double page = double(pageSize());
    // The product is formed in double, so a large page count cannot overflow an integer: 262144
    // pages of 4096 bytes give 1.0.
    const auto gigabytes = [page](quint64 count) { return double(count) * page / kGigabyte; };
    return {gigabytes(stats.freeCount), gigabytes(stats.activeCount), gigabytes(stats.inactiveCount),
            gigabytes(stats.wireCount), gigabytes(stats.compressorPageCount)};
}

System::MemoryInUse System::memoryInUse()
{
    // All five figures are taken from one record, so they describe the same moment.
    const HostMemoryInfo m = hostMemoryInfo();
    return {double(m.total) / kGigabyte, double(m.used()) / kGigabyte, double(m.available) / kGigabyte,
            double(m.cache) / kGigabyte, double(m.free) / kGigabyte};
}

double System::physicalMemory(Unit unit)
{
    // The byte count divided by the unit's size: 17179869184 bytes give 16.0 in gigabytes; a
    // failed read gives 0.0.
    return double(hostBasicInfo().maxMem) / rawValue(unit);
}

qint64 System::physicalCores()
{
    return hostBasicInfo().physicalCpu;
}

qint64 System::logicalCores()
{
    return hostBasicInfo().logicalCpu;
}

QString System::model()
{
    return HostStats::current().model();
}

System::PowerLimit System::CPUPowerLimit()
{
    // Starts with -1 in each field; a figure overwrites its own field only when the status holds
    // it, so one missing figure does not hide the others.
    PowerLimit limit;
    CpuPowerStatus status;
    if (const int result = HostStats::current().cpuPowerStatus(status); result != HostStats::Success) {
        HostLog::kernelError(__FILE__, "CPUPowerLimit()", result);
        return limit;
    }
    if (status.speedLimit)
        limit.processorSpeed = *status.speedLimit;
    if (status.availableCpus)
        limit.processorCount = *status.availableCpus;
    if (status.schedulerLimit)
        limit.schedulerTime = *status.schedulerLimit;
    return limit;
}

QString System::platform()
{
    return HostStats::current().machine();
}

System::Uname System::uname()
{
    UnameInfo info;
    // A failure gives five empty strings and, unlike the other readers, writes no log line.
    if (HostStats::current().uname(info) != HostStats::Success)
        return {};
    return {info.sysname, info.nodename, info.release, info.version, info.machine};
}

QList<double> System::loadAverage(LOAD_AVG type)
{
    // SHORT takes the kernel record, whose integers count thousandths (1500 becomes 1.5); LONG
    // asks for the averages as doubles.
    if (type == LOAD_AVG::SHORT) {
        const HostLoadInfo load = hostLoadInfo();
        return {double(load.avenrun[0]) / 1000.0, double(load.avenrun[1]) / 1000.0, double(load.avenrun[2]) / 1000.0};
    }
    std::array<double, 3> averages{0.0, 0.0, 0.0};
    HostStats::current().loadAverage(averages); // unfilled slots stay 0.0
    return {averages[0], averages[1], averages[2]};
}

std::optional<QList<double>> System::machFactor()
{
    const HostLoadInfo load = hostLoadInfo();
    // An empty optional lets a caller tell an unpublished factor from three real zeros.
    if (!load.machFactorPublished)
        return std::nullopt;
    return QList<double>{double(load.machFactor[0]) / 1000.0, double(load.machFactor[1]) / 1000.0,
                         double(load.machFactor[2]) / 1000.0};
}

System::ProcessCounts System::processCounts()
{
    const ProcessorSetLoadInfo load = processorLoadInfo();
    return {load.taskCount, load.threadCount};
}

System::Uptime System::uptime()
{
    const HostStats &stats = HostStats::current();
    qint64 boot = 0;
    if (const int result = stats.bootTime(boot); result != HostStats::Success) {
        // The result carries a negated errno, so its sign is turned for the log: -2 is written as
        // 2.
        HostLog::error(__FILE__, "uptime()", QStringLiteral(" - errno = ") + QString::number(-result));
        return {};
    }
    // Peels off the largest part first and keeps the remainder: 93784 seconds become 1 day, 2
    // hours, 3 minutes and 4 seconds.
    qint64 seconds = stats.currentTime() - boot;
    Uptime up;
    // C++ division truncates towards zero, so a boot time in the future gives parts <= 0.
    up.days = seconds / 86400;
    seconds %= 86400;
    up.hrs = seconds / 3600;
    seconds %= 3600;
    up.mins = seconds / 60;
    up.secs = seconds % 60;
    return up;
}

System::ThermalLevel System::thermalLevel()
{
    quint32 level = 0;
    const int result = HostStats::current().thermalWarningLevel(level);
    // An unpublished level is a normal answer on some machines, so it returns before the log line.
    if (result == HostStats::NotFound)
        return ThermalLevel::NotPublished;
    if (result != HostStats::Success)
        HostLog::kernelError(__FILE__, "thermalLevel()", result);
    // Only these three numbers have a name; one in between, such as 3, is Unknown and is not
    // rounded to a neighbour.
    switch (level) {
    case 0: return ThermalLevel::Normal;
    case 5: return ThermalLevel::Danger;
    case 10: return ThermalLevel::Crisis;
    default: return ThermalLevel::Unknown;
    }
}
