#pragma once

#include "engines/metrics/SystemStatusService.h"

#include <QList>
#include <QString>

// The arithmetic of a status section, apart from its drawing: which rows
// show, in which order, and how the ring's arcs and the table's swatches
// follow from them.
namespace StatusRows {

// Rows above zero (no NaN, no infinity), largest first.
QList<StatusRow> prepare(QList<StatusRow> rows);

// One arc of the ring: degrees clockwise from 12 o'clock.
struct Arc {
    QString colorKey;
    double start = 0;
    double sweep = 0;
};
// Every row but the last gets an arc of 3.6 degrees per percent, each
// starting where the one before ended; the last row's share is the base
// ring showing through.
QList<Arc> arcs(const QList<StatusRow> &rows);

// "charts-color-<i>", "charts-color-end" for the last row.
QString swatchKey(qsizetype row, qsizetype count);
// "33.33%".
QString percentText(double size);

} // namespace StatusRows
