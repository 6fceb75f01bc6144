/*
 * Turns battery readings into ratios, bands, icon numbers and display text. Most functions work on
 * plain figures passed in; valueText() and the second chargeRatio() fetch theirs from a Battery
 * and hand them on. Missing readings and zero divisors are sorted out before any division.
 */
#include "engines/metrics/BatteryFigures.h"

#include "engines/metrics/Battery.h"

#include <cmath>

namespace BatteryFigures {

std::optional<double> chargeRatio(std::optional<qint64> current, std::optional<qint64> maximum)
{
    if (!current || !maximum)
        return std::nullopt;
    if (*maximum <= 0)
        return *current > 0 ? std::optional<double>(1.0) : std::nullopt;
    // 4100 of 4000 would be 1.025 and becomes 1; a negative charge becomes 0.
    return qBound(0.0, double(*current) / double(*maximum), 1.0);
}

std::optional<double> chargeRatio(const Battery &battery)
{
    return chargeRatio(battery.currentCapacity(), battery.maxCapactiy());
}

QString healthVerdict(std::optional<qint64> maximum, std::optional<qint64> design)
{
    if (!maximum || !design)
        return kUnavailable;
    if (*design <= 0)
        return *maximum > 0 ? QStringLiteral("Good") : QStringLiteral("No Good");
    const double ratio = double(*maximum) / double(*design);
    // The bounds are strict: 3200 of 4000 is exactly 0.8 and reads "Fine".
    if (ratio > 0.8)
        return QStringLiteral("Good");
    if (ratio > 0.4)
        return QStringLiteral("Fine");
    return QStringLiteral("No Good");
}

// A ratio on a bound falls to the next band, so 0.8 gives 2; NaN fails each comparison and gives
// 4.
int band(double ratio)
{
    if (ratio > 0.8)
        return 1;
    if (ratio > 0.6)
        return 2;
    if (ratio > 0.2)
        return 3;
    return 4;
}

QString percentText(std::optional<double> ratio)
{
    if (!ratio || !std::isfinite(*ratio))
        return kUnavailable;
    return QString::asprintf("%.f%%", *ratio * 100.0);
}

int iconIndex(std::optional<double> chargePercent)
{
    if (!chargePercent || !std::isfinite(*chargePercent) || *chargePercent < 0)
        return 1;
    // Steps of 20 percent: 59 gives 3. A full 100 would give 6, hence the outer cap; the inner one
    // keeps the conversion to int in range.
    return qMin(5, int(std::floor(qMin(*chargePercent, 100.0) / 20.0)) + 1);
}

QString temperatureText(std::optional<double> celsius)
{
    if (!celsius || !std::isfinite(*celsius))
        return kUnavailable;
    return QString::asprintf("%.1f", *celsius) + QStringLiteral(" \u00b0C");
}

QString valueText(const QString &row, const Battery &battery)
{
    // The unit is added only to a real value, so a missing one reads "--" and not "-- mAh".
    const auto with = [](std::optional<qint64> value, const char *unit) {
        return value ? QString::number(*value) + QLatin1String(unit) : kUnavailable;
    };
    if (row == QLatin1String("Current Capacity"))
        return with(battery.currentCapacity(), " mAh");
    if (row == QLatin1String("Current Max Capacity"))
        return with(battery.maxCapactiy(), " mAh");
    if (row == QLatin1String("Design Capacity"))
        return with(battery.designCapacity(), " mAh");
    if (row == QLatin1String("Temperature"))
        return temperatureText(battery.temperature());
    if (row == QLatin1String("Design Cycle Count"))
        return with(battery.designCycleCount(), " Times");
    if (row == QLatin1String("Current Cycle Count"))
        return with(battery.cycleCount(), " Times");
    if (row == QLatin1String("TimeRemaining")) {
        const auto time = battery.timeRemainingFormatted();
        return time ? *time + QStringLiteral(" h") : kUnavailable;
    }
    // The verdict on wear, from full against design capacity; charging plays no part.
    if (row == QLatin1String("Battery Status"))
        return healthVerdict(battery.maxCapactiy(), battery.designCapacity());
    // A row key that matches none of the above, letter for letter, ends here too.
    return kUnavailable;
}

} // namespace BatteryFigures
