/*
 * Checks how status values become what the status screen draws: rows filtered and sorted, arcs for
 * the ring, and swatch keys and percentage texts for the table. The ring cases are a table of row
 * sizes with the start and sweep expected for each arc, in degrees. Arcs and swatches use the same
 * numbered colour keys, so the ring and the table agree row by row.
 */
#include "ui/status/StatusRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(StatusRowsPrepare, KeepsSharesAboveZeroLargestFirst)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Seven rows go in and three come out: zero, negative, NaN and infinite shares are all
    // dropped, and the rest are ordered 91, 6, 3 whatever their order on entry.
    const QList<StatusRow> rows = StatusRows::prepare(
        {{"System", 3.0}, {"User", 6.0}, {"Idle", 91.0}, {"Nice", 0.0}, {"Bad", nan}, {"Huge", inf}, {"Less", -2.0}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Idle"));
    EXPECT_EQ(rows[1].name, QStringLiteral("User"));
    EXPECT_EQ(rows[2].name, QStringLiteral("System"));
    EXPECT_TRUE(StatusRows::prepare({}).isEmpty());
}

struct ArcCase {
    const char *name;
    QList<double> sizes;
    QList<std::pair<double, double>> arcs; // start, sweep
};

class StatusRingArcs : public ::testing::TestWithParam<ArcCase>
{};

TEST_P(StatusRingArcs, EveryRowButTheLastFromTwelveOClock)
{
    QList<StatusRow> rows;
    for (double size : GetParam().sizes)
        rows.append({QStringLiteral("r"), size});
    const QList<StatusRows::Arc> arcs = StatusRows::arcs(rows);
    // Stops the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(arcs.size(), GetParam().arcs.size());
    for (qsizetype i = 0; i < arcs.size(); ++i) {
        EXPECT_EQ(arcs[i].colorKey, QStringLiteral("charts-color-%1").arg(i));
        EXPECT_NEAR(arcs[i].start, GetParam().arcs[i].first, 1e-9);
        EXPECT_NEAR(arcs[i].sweep, GetParam().arcs[i].second, 1e-9);
    }
}

// A size is a percentage of the full circle, so 60 sweeps 60 × 3.6 = 216 degrees and the next row
// starts there. The last row gets no arc: 60, 30, 10 gives two.
INSTANTIATE_TEST_SUITE_P(Sections, StatusRingArcs,
                         ::testing::Values(ArcCase{"ThreeRows", {60, 30, 10}, {{0, 216}, {216, 108}}},
                                           ArcCase{"OneRow", {100}, {}}, ArcCase{"NoRows", {}, {}},
                                           // Past 100 the arcs run on past 12 o'clock; nothing is rescaled.
                                           ArcCase{"PastHundred", {80, 40, 5}, {{0, 288}, {288, 144}}},
                                           ArcCase{"Unrounded", {33.333, 66.667}, {{0, 119.9988}}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StatusTableTexts, SwatchesAndPercentages)
{
    EXPECT_EQ(StatusRows::swatchKey(0, 3), QStringLiteral("charts-color-0"));
    EXPECT_EQ(StatusRows::swatchKey(1, 3), QStringLiteral("charts-color-1"));
    // The last row takes the end key instead of a number, and a single row counts as the last.
    EXPECT_EQ(StatusRows::swatchKey(2, 3), QStringLiteral("charts-color-end"));
    EXPECT_EQ(StatusRows::swatchKey(0, 1), QStringLiteral("charts-color-end"));
    EXPECT_EQ(StatusRows::percentText(33.333), QStringLiteral("33.33%"));
    EXPECT_EQ(StatusRows::percentText(60.0), QStringLiteral("60.00%"));
}

} // namespace
