/*
 * Reads battery figures through a registry handle that open() obtains and close() gives back. Most
 * readings pass through integer() or boolean(), and temperature() goes to property() itself to
 * keep fractions; property() holds the one test for a closed reader. A missing or unsuitable value
 * travels up as none, and charge() and timeRemainingFormatted() pass it on rather than calculate
 * with it.
 */
#include "engines/metrics/Battery.h"

#include "engines/metrics/HostLog.h"
#include "platform/BatteryRegistry.h"

#include <cmath>

namespace {

const QString IOSERVICE_BATTERY = QStringLiteral("AppleSmartBattery");

} // namespace

QString Battery::rawValue(Key key)
{
    switch (key) {
    case Key::ACPowered: return QStringLiteral("ExternalConnected");
    case Key::Amperage: return QStringLiteral("Amperage");
    case Key::CurrentCapacity: return QStringLiteral("CurrentCapacity");
    case Key::CycleCount: return QStringLiteral("CycleCount");
    case Key::DesignCapacity: return QStringLiteral("DesignCapacity");
    // The registry's name differs from the enumerator here; the lookup needs this exact spelling.
    case Key::DesignCycleCount: return QStringLiteral("DesignCycleCount9C");
    case Key::FullyCharged: return QStringLiteral("FullyCharged");
    case Key::IsCharging: return QStringLiteral("IsCharging");
    case Key::MaxCapacity: return QStringLiteral("MaxCapacity");
    case Key::Temperature: return QStringLiteral("Temperature");
    case Key::TimeRemaining: return QStringLiteral("TimeRemaining");
    }
    return {};
}

qint32 Battery::open()
{
    // Matching again would overwrite the held handle, and close() could then no longer release it.
    if (service != 0) {
        HostLog::warning(__FILE__, "open()",
                         QStringLiteral(" - ") + IOSERVICE_BATTERY + QStringLiteral(" connection already open"));
        return kIOReturnStillOpen;
    }
    // No match gives 0, which is also the closed state, so a failed open() can simply be tried
    // again.
    service = BatteryRegistry::current().matchService(IOSERVICE_BATTERY);
    if (service != 0)
        return kIOReturnSuccess;
    HostLog::error(__FILE__, "open()",
                   QStringLiteral(" - ") + IOSERVICE_BATTERY + QStringLiteral(" service not found"));
    return kIOReturnNotFound;
}

qint32 Battery::close()
{
    const int result = BatteryRegistry::current().release(service);
    // Cleared even when the release failed, so open() can match afresh; the failure shows only in
    // the log and the result.
    service = 0;
    if (result != BatteryRegistry::Success)
        HostLog::error(__FILE__, "close()", QStringLiteral(" - Failed to close"));
    return result;
}

std::optional<QVariant> Battery::property(Key key) const
{
    if (service == 0)
        return std::nullopt;
    return BatteryRegistry::current().property(service, rawValue(key));
}

std::optional<qint64> Battery::integer(Key key) const
{
    const auto value = property(key);
    // Starts false, so a missing value and one that does not convert take the same exit, while a
    // genuine 0 is returned as a reading.
    bool ok = false;
    const qint64 number = value ? value->toLongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> Battery::boolean(Key key) const
{
    const auto value = property(key);
    // The type is checked because toBool() would turn a number or a text into an answer too.
    if (!value || value->typeId() != QMetaType::Bool)
        return std::nullopt;
    return value->toBool();
}

std::optional<qint64> Battery::currentCapacity() const
{
    return integer(Key::CurrentCapacity);
}
std::optional<qint64> Battery::maxCapactiy() const
{
    return integer(Key::MaxCapacity);
}
std::optional<qint64> Battery::designCapacity() const
{
    return integer(Key::DesignCapacity);
}
std::optional<qint64> Battery::cycleCount() const
{
    return integer(Key::CycleCount);
}
std::optional<qint64> Battery::designCycleCount() const
{
    return integer(Key::DesignCycleCount);
}
std::optional<bool> Battery::isACPowered() const
{
    return boolean(Key::ACPowered);
}
std::optional<bool> Battery::isCharging() const
{
    return boolean(Key::IsCharging);
}
std::optional<bool> Battery::isCharged() const
{
    return boolean(Key::FullyCharged);
}
std::optional<qint64> Battery::timeRemaining() const
{
    return integer(Key::TimeRemaining);
}

std::optional<double> Battery::charge() const
{
    const auto current = currentCapacity();
    const auto maximum = maxCapactiy();
    // A battery that reports no full charge has no percentage, not NaN or infinity.
    if (!current || !maximum || *maximum <= 0)
        return std::nullopt;
    // Converted before dividing, as integer division would lose the fraction: 2999 of 4000 is
    // 74.975, so 74. Not capped: 4100 of 4000 gives 102.
    return std::floor(double(*current) / double(*maximum) * 100.0);
}

std::optional<QString> Battery::timeRemainingFormatted() const
{
    const auto minutes = timeRemaining();
    if (!minutes)
        return std::nullopt;
    // Minutes are padded to two digits: 125 gives "2:05", 45 gives "0:45".
    return QString::asprintf("%d:%02d", int(*minutes / 60), int(*minutes % 60));
}

double Battery::toFahrenheit(double temperature)
{
    return temperature * 1.8 + 32.0;
}

double Battery::toKelvin(double temperature)
{
    return temperature + 273.15;
}

// The raw value is in hundredths of a degree Celsius. A raw 3051 is 30.51, so 31 in Celsius, 87 in
// Fahrenheit (86.918) and 304 in Kelvin (303.66). Rounding has to come last: converting the
// rounded 31 would give 87.8, so 88.
std::optional<double> Battery::temperature(TemperatureUnit unit) const
{
    const auto value = property(Key::Temperature);
    bool ok = false;
    const double raw = value ? value->toDouble(&ok) : 0.0;
    if (!ok)
        return std::nullopt;
    const double celsius = raw / 100.0;
    switch (unit) {
    case TemperatureUnit::Celsius: return std::ceil(celsius);
    case TemperatureUnit::Fahrenheit: return std::ceil(toFahrenheit(celsius));
    case TemperatureUnit::Kelvin: return std::ceil(toKelvin(celsius));
    }
    return std::ceil(celsius);
}
