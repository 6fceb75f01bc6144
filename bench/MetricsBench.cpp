// zentidy-bench metrics [--interval MS] [--disk-wait S]: reads every host
// figure the status screens show, once, and prints them as one JSON line.
// "cpu" is the split since start-up (as the status rows give it),
// "cpuInterval" the split over MS milliseconds (as top shows it). The log
// lines of the readers go to standard error, so standard output holds only
// the JSON line. A figure this machine does not publish is null.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "engines/metrics/Battery.h"
#include "engines/metrics/ProcessAPI.h"
#include "engines/metrics/System.h"
#include "engines/metrics/SystemStatusService.h"
#include "engines/metrics/VolumeInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace {

// Turns a figure that may be missing into JSON, with null for an empty optional, so every key
// stays in the output.
template <typename T>
QJsonValue orNull(const std::optional<T> &value)
{
    if (!value)
        return QJsonValue();
    // These three types have a QJsonValue of their own. Whatever else comes here is cast to
    // qint64, which suits integers of any width; a further type with fractions must join this
    // list, or the cast cuts them off.
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, double>)
        return QJsonValue(*value);
    else
        return QJsonValue(qint64(*value));
}

QJsonArray rows(const QList<StatusRow> &list)
{
    QJsonArray array;
    for (const StatusRow &row : list)
        array.append(QJsonObject{{"name", row.name}, {"size", row.size}});
    return array;
}

QJsonObject cpu(const System::CPUUsage &usage)
{
    return {{"system", usage.system},
            {"user", usage.user},
            {"idle", usage.idle},
            {"nice", usage.nice},
            {"total", usage.total}};
}

// One null stands for the whole battery when the reader cannot be opened; once it is open, each
// figure can still be null by itself.
QJsonValue battery()
{
    Battery reader;
    if (reader.open() != 0)
        return QJsonValue();
    QJsonObject figures{
        {"charge", orNull(reader.charge())},
        {"currentCapacity", orNull(reader.currentCapacity())},
        {"maxCapacity", orNull(reader.maxCapactiy())},
        {"designCapacity", orNull(reader.designCapacity())},
        {"cycleCount", orNull(reader.cycleCount())},
        {"designCycleCount", orNull(reader.designCycleCount())},
        {"acPowered", orNull(reader.isACPowered())},
        {"charging", orNull(reader.isCharging())},
        {"charged", orNull(reader.isCharged())},
        {"timeRemaining", orNull(reader.timeRemainingFormatted())},
        {"temperatureCelsius", orNull(reader.temperature())},
    };
    // The figures are already copied into the JSON object, so nothing reads from the reader after
    // it is closed.
    reader.close();
    return figures;
}

int run(const QStringList &arguments)
{
    int intervalMs = 1000;
    int diskWaitS = 120;
    // Options are read in pairs, and a pair with an unknown name is skipped. A last option without
    // its value is ignored: "--interval 500 --disk-wait" leaves the wait at 120 s. Text that is no
    // number gives 0.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--interval"))
            intervalMs = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--disk-wait"))
            diskWaitS = arguments[i + 1].toInt();
    }

    // Keep standard output for the JSON line alone.
    std::fflush(stdout);
    // jsonFd keeps the real standard output while descriptor 1 points at standard error. The flush
    // before it matters, since text still buffered would otherwise come out on standard error
    // after the switch.
    const int jsonFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    QElapsedTimer timer;
    timer.start();
    QJsonObject out{{"command", "metrics"}};

    out["cpu"] = rows(SystemStatusService::getCPUInfo());
    System sampler;
    // This first reading only sets the starting point in `sampler`, and its result is dropped. The
    // second call, after the sleep, gives the split over the interval, so both must go through the
    // same object.
    sampler.usageCPU();
    // A negative interval is raised to 0 first, because cast to ulong it would become an enormous
    // sleep.
    QThread::msleep(ulong(qMax(0, intervalMs)));
    out["cpuInterval"] = cpu(sampler.usageCPU());
    out["cpuIntervalMs"] = intervalMs;

    // The clock for "sampleMs" is read after the interval sleep, so the figure covers the readers
    // from here to the volumes and not the waiting.
    const qint64 sampleStart = timer.nsecsElapsed();
    const System::MemoryUsage memory = System::memoryUsage();
    out["memoryGB"] = QJsonObject{{"free", memory.free},
                                  {"active", memory.active},
                                  {"inactive", memory.inactive},
                                  {"wired", memory.wired},
                                  {"compressed", memory.compressed}};
    out["memoryRows"] = rows(SystemStatusService::getMemoryInfo());
    // The popover's Used and Available, to set beside free(1).
    const System::MemoryInUse inUse = System::memoryInUse();
    out["memoryUsedGB"] = inUse.used;
    out["memoryAvailableGB"] = inUse.available;
    out["physicalMemoryGB"] = System::physicalMemory();
    out["physicalCores"] = System::physicalCores();
    out["logicalCores"] = System::logicalCores();
    out["pageSize"] = qint64(System::pageSize());
    out["model"] = System::model();
    const SystemStatusService::ModelData names = SystemStatusService::getModelData();
    out["modelName"] = names.model;
    out["marketingName"] = names.marketingModel;
    out["platform"] = System::platform();
    const System::PowerLimit limit = System::CPUPowerLimit();
    out["powerLimit"] = QJsonObject{{"processorSpeed", limit.processorSpeed},
                                    {"processorCount", limit.processorCount},
                                    {"schedulerTime", limit.schedulerTime}};
    QJsonArray load;
    for (double average : System::loadAverage())
        load.append(average);
    out["loadAverage"] = load;
    const System::Uptime up = System::uptime();
    out["uptime"] = QJsonObject{{"days", up.days}, {"hrs", up.hrs}, {"mins", up.mins}, {"secs", up.secs}};
    const System::ProcessCounts counts = System::processCounts();
    out["processCount"] = counts.processCount;
    out["threadCount"] = counts.threadCount;
    out["thermalLevel"] = System::rawValue(System::thermalLevel());
    out["battery"] = battery();
    out["processesListed"] = ProcessAPI::list().size();
    QJsonArray volumes;
    for (const VolumeInfoRef &volume : VolumeInfo::mountedVolumes()) {
        volumes.append(QJsonObject{{"path", volume->url().toLocalFile()},
                                   {"name", orNull(volume->name)},
                                   {"capacity", volume->capacity},
                                   {"available", volume->available},
                                   {"free", orNull(volume->free)},
                                   {"removable", volume->removable},
                                   {"isLocal", volume->isLocal}});
    }
    out["volumes"] = volumes;
    out["sampleMs"] = double(timer.nsecsElapsed() - sampleStart) / 1e6;

    // The main volume's usage by kind, once both folder sizes are in.
    const qint64 diskStart = timer.nsecsElapsed();
    // The rows of this first call are dropped; they are read again below, when the wait is over.
    SystemStatusService::getDiskInfo();
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    QDeadlineTimer deadline{std::chrono::seconds(diskWaitS)};
    // Ends at once without a main volume or a distribution, otherwise when the sizes are measured
    // or the time is up; after a timeout the rows are printed as they stand. Events are processed
    // because results queued for this thread would not arrive otherwise, and the short sleep keeps
    // the loop from taking a whole core.
    while (main && main->fileDistribution && !main->fileDistribution->measured() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    out["disk"] = rows(SystemStatusService::getDiskInfo());
    out["diskMs"] = double(timer.nsecsElapsed() - diskStart) / 1e6;

    // What one refresh of the status page costs: its three row readers.
    constexpr int refreshes = 200;
    const qint64 rowsStart = timer.nsecsElapsed();
    for (int i = 0; i < refreshes; ++i) {
        SystemStatusService::getCPUInfo();
        SystemStatusService::getMemoryInfo();
        SystemStatusService::getDiskInfo();
    }
    // Nanoseconds to microseconds, then per round: 30,000,000 ns over the 200 rounds is 30,000 us,
    // so 150 us for one refresh.
    out["refreshUs"] = double(timer.nsecsElapsed() - rowsStart) / 1e3 / refreshes;

    // Whatever the readers left in the buffer must go out while descriptor 1 still means standard
    // error. Flushed after the switch back, it would land in front of the JSON line.
    std::fflush(stdout);
    ::dup2(jsonFd, STDOUT_FILENO);
    ::close(jsonFd);
    const QByteArray line = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::printf("%s\n", line.constData());
    return 0;
}

const BenchCommand command("metrics", "[--interval MS] [--disk-wait S]", &run);

} // namespace
