#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "platform/MachineReader.h"

#include <mutex>
#include <optional>

// The machine's power sources as a registry of services with named
// properties, the shape the battery reader is written against. The one
// service is "AppleSmartBattery": the first system battery (not a device's,
// such as a mouse's) under /sys/class/power_supply. Its properties:
//
//   "CurrentCapacity", "MaxCapacity", "DesignCapacity"   mAh (integer)
//   "CycleCount"                                          integer
//   "Amperage"                                            mA, negative while discharging
//   "Temperature"                                         hundredths of a degree Celsius (double)
//   "TimeRemaining"                                       minutes (integer)
//   "ExternalConnected", "IsCharging", "FullyCharged"     Boolean
//
// A property the kernel does not report (among them "DesignCycleCount9C",
// which Linux never has) is absent: property() answers none.
class BatteryRegistry : public MachineReader<BatteryRegistry>
{
public:
    using Handle = quint32;
    static constexpr int Success = 0;
    static constexpr int BadHandle = -22; // -EINVAL

    // The Linux backend reads root + "/sys/class/power_supply" (empty root: the machine's).
    explicit BatteryRegistry(QString root = {});
    virtual ~BatteryRegistry() = default;

    // A handle of the first service with this name, 0 when there is none.
    virtual Handle matchService(const QString &name);
    // Success, or BadHandle for a handle that is not open.
    virtual int release(Handle handle);
    virtual std::optional<QVariant> property(Handle handle, const QString &key) const;

private:
    QString supplyFolder() const;
    QString batteryFolder(Handle handle) const;
    std::optional<bool> externalPower(const QString &battery) const;

    mutable std::mutex m_mutex;
    QHash<Handle, QString> m_open; // handle -> battery folder
    Handle m_next = 1;
};
