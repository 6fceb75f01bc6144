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

#include <QTemporaryDir>

namespace statustest {

constexpr qint64 GB = 1'000'000'000;
constexpr quint64 GiBkB = 1048576;

class StatusMachine
{
public:
    StatusMachine()
    {
        testsupport::writeFile(root.filePath("sys/devices/system/cpu/online"), "0-3\n");
        hostfixtures::writeProcStat(root.path(), {.user = 600, .nice = 0, .system = 300, .idle = 9100});
        hostfixtures::writeMeminfo(root.path(), {{"MemTotal", 16 * GiBkB}, {"MemFree", 2 * GiBkB}, {"Active", 4 * GiBkB},
                                                 {"Inactive", 3 * GiBkB}, {"Unevictable", 2 * GiBkB},
                                                 {"Zswap", 1 * GiBkB},
                                                 {"MemAvailable", 11 * GiBkB}, {"Cached", 5 * GiBkB}});
        testsupport::writeFile(root.filePath("proc/self/mountinfo"), "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
        volumes.figures.insert("/", {100 * GB, 40 * GB, 45 * GB});
        VolumeInfo::volumes.clear();
        VolumeInfo::setFolderSizer([](const QUrl &, std::function<void(qint64)>) {});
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
                                  {{"type", "Battery"}, {"present", "1"}, {"status", status},
                                   {"charge_now", QByteArray::number(now * 1000)},
                                   {"charge_full", QByteArray::number(full * 1000)},
                                   {"charge_full_design", QByteArray::number(full * 1000)},
                                   {"current_now", "1000000"}});
    }

    shelltest::ShellEnvironment env;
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

} // namespace statustest
