#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/MachineReader.h"

#include <array>
#include <mutex>
#include <optional>

// The kernel's figures about the host, in the records the metrics engine
// reads: processor ticks, memory page counts, core counts, load, processes
// and the processor power limits. Every reader fills its record and answers
// Success (0) or a negative errno; a record is left as it was on failure.
//
// The Linux backend reads files under a root folder (empty for the real
// machine): /proc/stat, /proc/meminfo, /proc/loadavg, /proc/<pid>/...,
// /sys/devices/system/cpu, /sys/devices/system/memory, /sys/class/dmi/id.
// Tests build such a tree in a temporary folder or derive a fake.

struct HostBasicInfo {
    qint32 physicalCpu = 0;
    qint32 logicalCpu = 0;
    quint64 maxMem = 0; // bytes
};

// Cumulative ticks over all processors since start-up.
struct HostCpuLoadInfo {
    enum State { User = 0, System = 1, Idle = 2, Nice = 3 };
    std::array<quint64, 4> cpuTicks{};
};

struct VmStatistics64 {
    quint64 freeCount = 0;
    quint64 activeCount = 0;
    quint64 inactiveCount = 0;
    quint64 wireCount = 0;
    quint64 compressorPageCount = 0;
};

// Memory as free(1) counts it, in bytes: used is total - available, and
// the page cache the kernel gives back on demand is not used.
struct HostMemoryInfo {
    quint64 total = 0;     // MemTotal
    quint64 available = 0; // MemAvailable (estimated on kernels without it)
    quint64 free = 0;      // MemFree
    quint64 cache = 0;     // buff/cache: Buffers + Cached + SReclaimable

    quint64 used() const { return total > available ? total - available : 0; }
};

// Load averages in fixed point, 1000 meaning 1.0.
struct HostLoadInfo {
    std::array<qint32, 3> avenrun{};
    std::array<qint32, 3> machFactor{};
    bool machFactorPublished = false;
};

struct ProcessorSetLoadInfo {
    qint32 taskCount = 0;
    qint32 threadCount = 0;
};

// Each figure is absent when the machine does not publish it.
struct CpuPowerStatus {
    std::optional<double> speedLimit; // percent of full speed
    std::optional<qint64> availableCpus;
    std::optional<double> schedulerLimit; // percent
};

struct UnameInfo {
    QString sysname, nodename, release, version, machine;
};

// Process states in the codes the callers know: 1 idle, 2 running,
// 3 sleeping, 4 stopped, 5 zombie.
struct ProcessRecord {
    qint64 ppid = 0;
    qint64 pgid = 0;
    quint32 uid = 0;    // effective
    QByteArray command; // short name, at most 16 bytes
    qint8 status = 0;
};

class HostStats : public MachineReader<HostStats>
{
public:
    static constexpr int Success = 0;
    static constexpr int NotFound = -2; // -ENOENT: nothing published

    // CPU type codes of the callers' platform (64-bit flag 0x1000000).
    enum CpuType : qint32 {
        CpuTypeAny = -1,
        CpuTypeX86 = 7,
        CpuTypeX86_64 = 0x1000000 | 7,
        CpuTypeArm = 12,
        CpuTypeArm64 = 0x1000000 | 12,
        CpuTypePowerPC = 18,
        CpuTypePowerPC64 = 0x1000000 | 18,
    };

    explicit HostStats(QString root = {});
    virtual ~HostStats() = default;

    virtual int hostBasicInfo(HostBasicInfo &info) const;
    virtual int hostCpuLoadInfo(HostCpuLoadInfo &info) const;
    virtual int vmStatistics64(VmStatistics64 &info) const;
    virtual int hostMemoryInfo(HostMemoryInfo &info) const;
    virtual quint64 pageSize() const;
    virtual int hostLoadInfo(HostLoadInfo &info) const;
    virtual int processorSetLoadInfo(ProcessorSetLoadInfo &info) const;
    // Fills up to three averages; answers how many, -1 on failure.
    virtual int loadAverage(std::array<double, 3> &averages) const;
    virtual int cpuPowerStatus(CpuPowerStatus &status) const;
    // NotFound where the machine publishes no thermal warning level.
    virtual int thermalWarningLevel(quint32 &level) const;
    virtual int bootTime(qint64 &secondsSinceEpoch) const;
    virtual qint64 currentTime() const;
    virtual int uname(UnameInfo &info) const;
    // The model identifier and the hardware class; empty when unknown.
    virtual QString model() const;
    virtual QString machine() const;
    // One of the firmware's names (/sys/class/dmi/id/<field>: "sys_vendor",
    // "product_name", "product_version"); empty when not published.
    virtual QString firmwareName(const char *field) const;

    // Process ids of every running process, ascending.
    virtual int tasks(QList<qint64> &pids) const;
    virtual int processRecord(qint64 pid, ProcessRecord &record) const;
    virtual int processCpuType(qint64 pid, qint32 &cpuType) const;

protected:
    QString path(const char *relative) const;
    QList<int> onlineCpus() const;
    // The counts and installed memory as the kernel publishes them now.
    int readHostBasicInfo(HostBasicInfo &info) const;
    // The /proc/stat line that starts with `prefix`; none with `error` set.
    std::optional<QByteArray> procStatLine(const char *prefix, int &error) const;

private:
    // Read once: the memory blocks alone are hundreds of files, and none of
    // these figures moves while the application runs.
    mutable std::mutex m_basicMutex;
    mutable std::optional<HostBasicInfo> m_basic;
};
