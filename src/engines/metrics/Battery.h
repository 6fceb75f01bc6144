#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// Reader of the machine's smart battery ("AppleSmartBattery" in the
// BatteryRegistry). Open it, read, close it; every reading asks the registry
// afresh. A figure the battery does not report (the design cycle count,
// which Linux never has, a temperature the driver does not give) and every
// reading of a closed reader come back as none, never as an invented number.
class Battery
{
public:
    enum class TemperatureUnit { Celsius, Fahrenheit, Kelvin };

    // Result codes of open() and close().
    static constexpr qint32 kIOReturnSuccess = 0;
    static constexpr qint32 kIOReturnStillOpen = qint32(0xE00002D2);
    static constexpr qint32 kIOReturnNotFound = qint32(0xE00002F0);

    // Registry handle of the matched battery; 0 while closed.
    quint32 service = 0;

    Battery() = default;

    // 0 on success; kIOReturnStillOpen when already open (the handle is
    // kept); kIOReturnNotFound when the machine has no battery.
    qint32 open();
    // Always leaves the reader closed; answers the release's result.
    qint32 close();

    std::optional<qint64> currentCapacity() const; // mAh
    std::optional<qint64> maxCapactiy() const;     // mAh
    std::optional<qint64> designCapacity() const;  // mAh
    std::optional<qint64> cycleCount() const;
    std::optional<qint64> designCycleCount() const;
    std::optional<bool> isACPowered() const;
    std::optional<bool> isCharging() const;
    std::optional<bool> isCharged() const;
    // Whole percent, rounded down; none when a capacity is missing or the
    // maximum is not above 0.
    std::optional<double> charge() const;
    std::optional<qint64> timeRemaining() const; // minutes
    // "h:mm".
    std::optional<QString> timeRemainingFormatted() const;
    // Rounded up after conversion.
    std::optional<double> temperature(TemperatureUnit unit = TemperatureUnit::Celsius) const;

private:
    enum class Key {
        ACPowered,
        Amperage,
        CurrentCapacity,
        CycleCount,
        DesignCapacity,
        DesignCycleCount,
        FullyCharged,
        IsCharging,
        MaxCapacity,
        Temperature,
        TimeRemaining,
    };
    // The registry's property name.
    static QString rawValue(Key key);

    std::optional<QVariant> property(Key key) const;
    std::optional<qint64> integer(Key key) const;
    std::optional<bool> boolean(Key key) const;

    static double toFahrenheit(double temperature);
    static double toKelvin(double temperature);
};
