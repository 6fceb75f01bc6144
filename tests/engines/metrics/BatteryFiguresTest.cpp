/*
 * Feeds fixed battery figures to the stateless helpers of BatteryFigures and compares the verdict,
 * ratio, percent text, band, icon index and temperature text they return. The two parameterised
 * suites run one test body over a table whose rows sit on the limits between results, while the
 * plain tests hold their own values. An empty optional stands for a figure that is not known.
 */
#include "engines/metrics/BatteryFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct HealthCase {
    std::optional<qint64> maximum, design;
    const char *verdict;
};

class BatteryHealthVerdict : public ::testing::TestWithParam<HealthCase>
{};

TEST_P(BatteryHealthVerdict, VerdictFromFullOverDesignCapacity)
{
    EXPECT_EQ(BatteryFigures::healthVerdict(GetParam().maximum, GetParam().design),
              QString::fromUtf8(GetParam().verdict));
}

// The upper limits are exclusive: 4100/5000 is 0.82 and Good, but exactly 0.8 is still Fine, and
// 2001/5000 is Fine where exactly 0.4 is No Good. A design capacity of 0 is decided without a
// ratio, by whether the maximum is above 0.
INSTANTIATE_TEST_SUITE_P(Ratios, BatteryHealthVerdict,
                         ::testing::Values(HealthCase{4100, 5000, "Good"}, HealthCase{4000, 5000, "Fine"},
                                           HealthCase{2001, 5000, "Fine"}, HealthCase{2000, 5000, "No Good"},
                                           HealthCase{4000, 0, "Good"}, HealthCase{0, 0, "No Good"},
                                           HealthCase{std::nullopt, 5000, "--"}, HealthCase{4000, std::nullopt, "--"}));

// The band is compared only when a ratio exists, so the 0 in rows without one is never checked.
struct ChargeCase {
    std::optional<qint64> current, maximum;
    std::optional<double> ratio;
    const char *percent;
    int band;
};

class BatteryChargeRatio : public ::testing::TestWithParam<ChargeCase>
{};

TEST_P(BatteryChargeRatio, RatioPercentAndBandStayFinite)
{
    const ChargeCase &c = GetParam();
    const auto ratio = BatteryFigures::chargeRatio(c.current, c.maximum);
    // A mismatch ends the test here, so the expected ratio is dereferenced below only when it
    // holds a value.
    ASSERT_EQ(ratio.has_value(), c.ratio.has_value());
    if (ratio) {
        EXPECT_TRUE(std::isfinite(*ratio));
        EXPECT_DOUBLE_EQ(*ratio, *c.ratio);
        EXPECT_EQ(BatteryFigures::band(*ratio), c.band);
    }
    EXPECT_EQ(BatteryFigures::percentText(ratio), QString::fromUtf8(c.percent));
}

// A ratio on a limit belongs to the higher band number: 0.81 is band 1 and 0.8 is band 2. Percent
// text rounds to nearest, so 0.996 reads 100% and 0.994 reads 99%. Ratios are held to 0 through 1:
// 5100 of 5000 gives 1.0, and -5 gives 0.0.
INSTANTIATE_TEST_SUITE_P(Charges, BatteryChargeRatio,
                         ::testing::Values(ChargeCase{810, 1000, 0.81, "81%", 1}, ChargeCase{800, 1000, 0.8, "80%", 2},
                                           ChargeCase{600, 1000, 0.6, "60%", 3}, ChargeCase{200, 1000, 0.2, "20%", 4},
                                           ChargeCase{0, 1000, 0.0, "0%", 4}, ChargeCase{996, 1000, 0.996, "100%", 1},
                                           ChargeCase{994, 1000, 0.994, "99%", 1},
                                           ChargeCase{5100, 5000, 1.0, "100%", 1},
                                           // A full capacity of 0: full when anything is charged, no figure otherwise.
                                           ChargeCase{300, 0, 1.0, "100%", 1}, ChargeCase{0, 0, std::nullopt, "--", 0},
                                           ChargeCase{std::nullopt, 1000, std::nullopt, "--", 0},
                                           ChargeCase{-5, 1000, 0.0, "0%", 4}));

// The argument is a percentage, not a ratio. Steps of 20 give 1 to 5, and 100 stays at 5 although
// 100/20 + 1 would be 6. Infinity counts as no figure and gives 1, unlike the finite 250.
TEST(BatteryStatusIcon, FifthsOfTheChargeWithoutASixth)
{
    const std::pair<std::optional<double>, int> cases[] = {{0.0, 1},
                                                           {19.0, 1},
                                                           {20.0, 2},
                                                           {59.0, 3},
                                                           {79.0, 4},
                                                           {80.0, 5},
                                                           {99.0, 5},
                                                           {100.0, 5},
                                                           {250.0, 5},
                                                           {std::nullopt, 1},
                                                           {std::numeric_limits<double>::quiet_NaN(), 1},
                                                           {std::numeric_limits<double>::infinity(), 1},
                                                           {-3.0, 1}};
    // A failure message prints -1 for the case without a charge.
    for (const auto &[charge, index] : cases)
        EXPECT_EQ(BatteryFigures::iconIndex(charge), index) << (charge ? *charge : -1.0);
}

TEST(BatteryTemperatureText, WholeDegreesWithOneDecimal)
{
    EXPECT_EQ(BatteryFigures::temperatureText(31.0), QStringLiteral("31.0 \u00b0C"));
    EXPECT_EQ(BatteryFigures::temperatureText(std::nullopt), QStringLiteral("--"));
    // NaN must give the same dashes as a missing temperature, not a number text.
    EXPECT_EQ(BatteryFigures::temperatureText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("--"));
}

} // namespace
