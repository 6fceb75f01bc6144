/*
 * Answers questions about the machine's battery, asked by AppleSmartBattery property names, from
 * the kernel's power supply files below the reader's root. matchService finds the first usable
 * battery and gives out a handle for its folder; property turns the handle back into the folder
 * and reads the files afresh, so two calls may describe different moments; release forgets the
 * handle. The handle table is guarded by a mutex, which is not held while files are read. A
 * property whose file gives no value comes back empty, not as 0.
 */
#include "platform/BatteryRegistry.h"

#include "platform/SysFiles.h"

#include <QDir>

#include <cstdlib>

namespace {

const QString kSmartBattery = QStringLiteral("AppleSmartBattery");

struct Supply {
    QString folder;
    std::optional<qint64> integer(const char *name) const
    {
        return SysFiles::readInteger(folder + QLatin1Char('/') + QLatin1String(name));
    }
    std::optional<QString> text(const char *name) const
    {
        return SysFiles::readLine(folder + QLatin1Char('/') + QLatin1String(name));
    }
    // Scope "Device" marks the battery of a peripheral such as a mouse. A supply without a scope
    // file counts as the machine's own.
    bool isDeviceScope() const { return text("scope").value_or(QString()) == QLatin1String("Device"); }

    // Charge in mAh from charge_<stem> (µAh) or, on batteries that count
    // energy, energy_<stem> (µWh) over the design voltage (µV).
    std::optional<qint64> milliampHours(const char *stem) const
    {
        const QByteArray charge = QByteArray("charge_") + stem;
        if (const auto microAmpHours = integer(charge.constData()))
            return *microAmpHours / 1000;
        const QByteArray energy = QByteArray("energy_") + stem;
        const auto microWattHours = integer(energy.constData());
        const auto microVolts = integer("voltage_min_design");
        // A voltage of 0 would break the division below, and a negative one would turn the sign of
        // the charge.
        if (!microWattHours || !microVolts || *microVolts <= 0)
            return std::nullopt;
        // Multiplied first to keep the digits: 50000000 µWh at 11100000 µV gives 4504 mAh, where
        // dividing first would give 4000.
        return *microWattHours * 1000 / *microVolts;
    }

    // Minutes to empty or to full at the present rate; none while the rate is 0.
    std::optional<qint64> minutesAtPresentRate(bool toFull) const
    {
        const char *stem = toFull ? "time_to_full_now" : "time_to_empty_now";
        // The driver's own estimate, in seconds, goes first; 150 becomes 2 minutes. A negative one
        // is passed over.
        if (const auto seconds = integer(stem); seconds && *seconds >= 0)
            return *seconds / 60;
        auto amount = [&](const char *kind, const char *which) {
            return integer((QByteArray(kind) + which).constData());
        };
        // Charge goes with current and energy with power, so the units cancel: 3000000 µAh at
        // 1500000 µA last 120 minutes. A pair with a missing file or a rate of 0 gives way to the
        // next.
        for (const auto &[kind, rateFile] : {std::pair{"charge_", "current_now"}, std::pair{"energy_", "power_now"}}) {
            const auto now = amount(kind, "now");
            const auto rate = integer(rateFile);
            if (!now || !rate || *rate == 0)
                continue;
            qint64 left = *now;
            if (toFull) {
                const auto full = amount(kind, "full");
                if (!full)
                    continue;
                // A present charge above the full one means 0 minutes left, not a negative time.
                left = qMax<qint64>(0, *full - *now);
            }
            // Some drivers report a negative rate while discharging, so only its size counts.
            return left * 60 / std::llabs(*rate);
        }
        return std::nullopt;
    }
};

} // namespace

BatteryRegistry::BatteryRegistry(QString root) : MachineReader(std::move(root)) {}

QString BatteryRegistry::supplyFolder() const
{
    return root() + QStringLiteral("/sys/class/power_supply");
}

BatteryRegistry::Handle BatteryRegistry::matchService(const QString &name)
{
    if (name != kSmartBattery)
        return 0;
    const QDir dir(supplyFolder());
    // Taken in name order, so with BAT0 and BAT1 both usable the answer is BAT0.
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const Supply supply{dir.filePath(entry)};
        if (supply.text("type").value_or(QString()) != QLatin1String("Battery") || supply.isDeviceScope())
            continue;
        // An empty bay says 0 here. A driver without this file is taken to have its battery in
        // place.
        if (supply.integer("present").value_or(1) == 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Every match gets a number of its own, even for the same folder, and so needs its own
        // release.
        const Handle handle = m_next++;
        m_open.insert(handle, supply.folder);
        return handle;
    }
    return 0;
}

int BatteryRegistry::release(Handle handle)
{
    std::lock_guard lock(m_mutex);
    // A second release of the same handle finds nothing to remove and gives BadHandle.
    return m_open.remove(handle) ? Success : BadHandle;
}

QString BatteryRegistry::batteryFolder(Handle handle) const
{
    std::lock_guard lock(m_mutex);
    // An unknown or released handle gives an empty folder, which property takes as no battery.
    return m_open.value(handle);
}

std::optional<bool> BatteryRegistry::externalPower(const QString &battery) const
{
    // Mains and USB supplies say "online"; a battery never does.
    const QDir dir(supplyFolder());
    bool anyAdapter = false;
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const Supply supply{dir.filePath(entry)};
        if (supply.text("type").value_or(QString()) == QLatin1String("Battery") || supply.isDeviceScope())
            continue;
        const auto online = supply.integer("online");
        if (!online)
            continue;
        // One adapter with a readable "online" is enough to make the answer false when none is on;
        // the battery's status is then not asked.
        anyAdapter = true;
        if (*online == 1)
            return true;
    }
    if (anyAdapter)
        return false;
    // No adapter listed: the battery's own state tells.
    const auto status = Supply{battery}.text("status");
    if (!status || *status == QLatin1String("Unknown"))
        return std::nullopt;
    // "Charging", "Full" and "Not charging" all count as being on external power.
    return *status != QLatin1String("Discharging");
}

std::optional<QVariant> BatteryRegistry::property(Handle handle, const QString &key) const
{
    const QString folder = batteryFolder(handle);
    if (folder.isEmpty())
        return std::nullopt;
    const Supply battery{folder};
    // Read ahead of the keys because Amperage needs it for its sign. The keys that cannot do
    // without it come after the check further down.
    const std::optional<QString> status = battery.text("status");
    const auto asVariant = [](const auto &value) -> std::optional<QVariant> {
        if (!value)
            return std::nullopt;
        return QVariant::fromValue(*value);
    };

    if (key == QLatin1String("CurrentCapacity"))
        return asVariant(battery.milliampHours("now"));
    if (key == QLatin1String("MaxCapacity"))
        return asVariant(battery.milliampHours("full"));
    if (key == QLatin1String("DesignCapacity"))
        return asVariant(battery.milliampHours("full_design"));
    if (key == QLatin1String("CycleCount"))
        return asVariant(battery.integer("cycle_count"));
    if (key == QLatin1String("Temperature")) {
        const auto tenths = battery.integer("temp");
        if (!tenths)
            return std::nullopt;
        // The kernel gives tenths of a degree Celsius and the result is in hundredths: 305 becomes
        // 3050.
        return QVariant(double(*tenths) * 10.0);
    }
    if (key == QLatin1String("Amperage")) {
        const auto microAmps = battery.integer("current_now");
        if (!microAmps)
            return std::nullopt;
        // The sign comes from the status, not from the driver: 1500000 µA is -1500 while
        // discharging and 1500 in any other state, an unreadable status included.
        const qint64 milliAmps = std::llabs(*microAmps) / 1000;
        return QVariant(status == QLatin1String("Discharging") ? -milliAmps : milliAmps);
    }
    if (key == QLatin1String("ExternalConnected"))
        return asVariant(externalPower(folder));
    if (!status)
        return std::nullopt;
    if (key == QLatin1String("IsCharging"))
        return QVariant(*status == QLatin1String("Charging"));
    if (key == QLatin1String("FullyCharged"))
        return QVariant(*status == QLatin1String("Full"));
    if (key == QLatin1String("TimeRemaining")) {
        // A full battery has 0 minutes to go, while a state such as "Not charging" has no time at
        // all and gives no value.
        if (*status == QLatin1String("Full"))
            return QVariant(qint64(0));
        if (*status == QLatin1String("Charging"))
            return asVariant(battery.minutesAtPresentRate(true));
        if (*status == QLatin1String("Discharging"))
            return asVariant(battery.minutesAtPresentRate(false));
        return std::nullopt;
    }
    return std::nullopt;
}
