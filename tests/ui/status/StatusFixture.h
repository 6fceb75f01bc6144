/*
 * Builds a fake Linux host in a temporary folder and offers two ways to watch repainting.
 * StatusMachine writes the proc and sys files, then its scoped members make the readers over that
 * folder the current ones for as long as it lives. A test changes the machine by rewriting a file
 * or the volume figures and refreshing the screen. PaintCounter and restingPoolThreads are read
 * before and after such a refresh, and the two readings compared.
 */
#pragma once

// A machine for the status screens under a temporary folder: processor
// ticks, memory, one volume and, when asked, a battery.
#include "engines/metrics/SystemStatusService.h"
#include "engines/metrics/VolumeInfo.h"
#include "platform/BatteryRegistry.h"
#include "platform/HostFixtures.h"
#include "platform/HostStats.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/TestSupport.h"

#include "../shell/ShellTestEnvironment.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>

namespace statustest {

constexpr qint64 GB = 1'000'000'000;
// One GiB in the kB that meminfo counts in: 16 * GiBkB is 16777216 kB.
constexpr quint64 GiBkB = 1048576;

class StatusMachine
{
public:
    StatusMachine()
    {
        testsupport::writeFile(root.filePath("sys/devices/system/cpu/online"), "0-3\n");
        // 10000 ticks in all, so a first reading since start-up gives 6 % user, 3 % system and 91
        // % idle.
        hostfixtures::writeProcStat(root.path(), {.user = 600, .nice = 0, .system = 300, .idle = 9100});
        hostfixtures::writeMeminfo(root.path(),
                                   {{"MemTotal", 16 * GiBkB},
                                    {"MemFree", 2 * GiBkB},
                                    {"Active", 4 * GiBkB},
                                    {"Inactive", 3 * GiBkB},
                                    {"Unevictable", 2 * GiBkB},
                                    {"Zswap", 1 * GiBkB},
                                    {"MemAvailable", 11 * GiBkB},
                                    {"Cached", 5 * GiBkB}});
        testsupport::writeFile(root.filePath("proc/self/mountinfo"), "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
        // Total, available to the user, and free: 55 GB are used and 5 GB are reserved.
        volumes.figures.insert("/", {100 * GB, 40 * GB, 45 * GB});
        VolumeInfo::volumes.clear();
        // Never calls back, so no folder size arrives during a test.
        VolumeInfo::setFolderSizer([](const QUrl &, std::function<void(qint64)>) {});
        // The sample outlives a test; left in place, the next load would be measured against
        // another machine's ticks.
        SystemStatusService::resetCPUSampleForTesting();
    }
    ~StatusMachine()
    {
        VolumeInfo::volumes.clear();
        VolumeInfo::setFolderSizer(nullptr);
    }
    // A discharging battery: charge in mAh.
    void addBattery(qint64 now, qint64 full, const char *status = "Discharging")
    {
        hostfixtures::writeSupply(root.path(), "BAT0",
                                  {{"type", "Battery"},
                                   {"present", "1"},
                                   {"status", status},
                                   {"charge_now", QByteArray::number(now * 1000)},
                                   {"charge_full", QByteArray::number(full * 1000)},
                                   {"charge_full_design", QByteArray::number(full * 1000)},
                                   {"current_now", "1000000"}});
    }

    shelltest::ShellEnvironment env;
    // Must stay above the members built from its path. Destruction runs in reverse, so each scoped
    // member goes before the object it was given.
    QTemporaryDir root;
    HostStats stats{root.path()};
    hostfixtures::ScopedCurrent<HostStats> useStats{stats};
    BatteryRegistry registry{root.path()};
    hostfixtures::ScopedCurrent<BatteryRegistry> useRegistry{registry};
    hostfixtures::FakeCapacityVolumes volumes{root.path()};
    hostfixtures::ScopedCurrent<Volumes> useVolumes{volumes};
    Paths paths = Paths::forRoot(root.path(), Paths::Table::Linux);
    hostfixtures::ScopedCurrent<Paths> usePaths{paths};
};

// The threads of Qt's pools ("Thread (pooled)") with the context switches
// each has made, once none of them is running: a painting that hands work
// to a pool shows as a thread more or a count grown.
// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, which still paints.
        return false;
    }
};

inline QMap<QString, qint64> restingPoolThreads()
{
    const auto read = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QMap<QString, qint64> switches;
    const auto scan = [&] {
        // A try that was broken off leaves entries behind.
        switches.clear();
        const QString tasks = QStringLiteral("/proc/self/task/");
        for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!read(tasks + tid + QStringLiteral("/comm")).startsWith("Thread (pooled)"))
                continue;
            // "tid (comm) S ...": a thread that is not sleeping may still wake others.
            const QByteArray stat = read(tasks + tid + QStringLiteral("/stat"));
            // The name has brackets of its own, as in "12 (Thread (pooled)) S", so the last one is
            // sought. A thread gone by now reads as empty and also forces another try.
            if (stat.mid(stat.lastIndexOf(')') + 2, 1) != "S")
                return false;
            qint64 count = 0;
            for (const QByteArray &line : read(tasks + tid + QStringLiteral("/status")).split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                    count += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
            switches.insert(tid, count);
        }
        return true;
    };
    EXPECT_TRUE(testsupport::spinUntil(scan));
    return switches;
}

} // namespace statustest
