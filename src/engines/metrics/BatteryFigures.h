#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class Battery;

// The battery figures the screens draw, worked out where a reading may be
// missing or zero: no NaN, no infinity and no float-to-int overflow ever
// reaches a view; what cannot be worked out reads "--".
namespace BatteryFigures {

inline const QString kUnavailable = QStringLiteral("--");

// Present charge over present full capacity, capped at 1 and not below 0. A
// full capacity of 0 with some charge counts as full; with no charge either
// (or a reading missing) there is no ratio.
std::optional<double> chargeRatio(std::optional<qint64> current, std::optional<qint64> maximum);
std::optional<double> chargeRatio(const Battery &battery);

// "Good" above 0.8 of the design capacity, "Fine" above 0.4, else "No Good";
// a design capacity of 0 under some full capacity is "Good", both 0 "No
// Good"; "--" when a reading is missing.
QString healthVerdict(std::optional<qint64> maximum, std::optional<qint64> design);

// The gauge's colour band: 1 above 0.8, 2 above 0.6, 3 above 0.2, else 4.
int band(double ratio);
// "57%" (nearest whole percent); "--" without a ratio.
QString percentText(std::optional<double> ratio);

// The status page's charge icon, "Battery-1" to "Battery-5" from a
// percentage; index 1 without one.
int iconIndex(std::optional<double> chargePercent);

// The pane's reading rows, by their text key ("Current Capacity", ...,
// "TimeRemaining"); "--" for a reading the battery does not give.
QString valueText(const QString &row, const Battery &battery);
// Whole degrees (already rounded up) with one decimal: "31.0 °C".
QString temperatureText(std::optional<double> celsius);

} // namespace BatteryFigures
