/*
 * Turns raw status rows into what the ring and table draw: rows are filtered and sorted first, and
 * the last of them is then set apart from the rest.
 */
#include "ui/status/StatusRows.h"

#include <algorithm>
#include <cmath>

namespace StatusRows {

QList<StatusRow> prepare(QList<StatusRow> rows)
{
    rows.removeIf([](const StatusRow &row) { return !std::isfinite(row.size) || !(row.size > 0.0); });
    std::stable_sort(rows.begin(), rows.end(), [](const StatusRow &a, const StatusRow &b) { return a.size > b.size; });
    return rows;
}

QList<Arc> arcs(const QList<StatusRow> &rows)
{
    QList<Arc> result;
    double end = 0.0;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        // Rows of 50, 30 and 20 give arcs from 0 to 180 and 180 to 288; the last 72 degrees stay
        // bare.
        const double sweep = 3.6 * rows.at(i).size;
        result.append({QStringLiteral("charts-color-%1").arg(i), end, sweep});
        end += sweep;
    }
    return result;
}

QString swatchKey(qsizetype row, qsizetype count)
{
    return row == count - 1 ? QStringLiteral("charts-color-end") : QStringLiteral("charts-color-%1").arg(row);
}

QString percentText(double size)
{
    return QString::asprintf("%.2f%%", size);
}

} // namespace StatusRows
