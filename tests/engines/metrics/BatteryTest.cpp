/*
 * Exercises the Battery reader first against an in-memory registry and then against
 * BatteryRegistry reading a temporary power-supply tree. ScopedCurrent makes the chosen registry
 * the current one, open() gets a service handle from it, the getters look properties up through
 * that handle, and close() gives it back. A reader that was not opened has no values, so the tests
 * open one before they read. Tables of raw values pin down the rounding and the text formats.
 */
#include "engines/metrics/Battery.h"

#include "platform/BatteryRegistry.h"
#include "platform/HostFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace hostfixtures;

namespace {

// The expected log lines carry the full path of the source file that logs, so it is built from the
// source directory macro.
const std::string kSource = ZENTIDY_SOURCE_DIR "/src/engines/metrics/Battery.cpp";

// A registry whose battery holds exactly the given properties.
class FakeRegistry : public BatteryRegistry
{
public:
    // When false, matchService() returns 0, which stands for no service found.
    bool hasBattery = true;
    int releaseResult = Success;
    QVariantMap properties;
    // Counts successful matches and makes each handle different: 10, 20, 30. A test can thus tell
    // a kept handle from a new one.
    int matched = 0;

    Handle matchService(const QString &name) override
    {
        if (!hasBattery || name != QLatin1String("AppleSmartBattery"))
            return 0;
        return Handle(++matched * 10);
    }
    int release(Handle) override { return releaseResult; }
    std::optional<QVariant> property(Handle handle, const QString &key) const override
    {
        // Handle 0 gets nothing even when the key is filled in, so a closed reader cannot see
        // values. An absent key gives an empty optional, not an invalid QVariant.
        if (handle == 0 || !properties.contains(key))
            return std::nullopt;
        return properties.value(key);
    }
};

class BatteryTest : public ::testing::Test
{
protected:
    // Must be declared before the ScopedCurrent that refers to it: members are destroyed in
    // reverse order, so the registry outlives its use as the current one.
    FakeRegistry registry;
    ScopedCurrent<BatteryRegistry> use{registry};

    Battery opened()
    {
        Battery battery;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(battery.open(), 0);
        return battery;
    }
};

} // namespace

TEST_F(BatteryTest, OpenWithoutABatteryFindsNothing)
{
    registry.hasBattery = false;
    Battery battery;
    // capturedLog() returns the log text, so the return code leaves the lambda through this
    // variable.
    qint32 result = 0;
    const std::string out = capturedLog([&] { result = battery.open(); });
    EXPECT_EQ(result, Battery::kIOReturnNotFound);
    EXPECT_EQ(battery.service, 0u);
    EXPECT_EQ(out, "ERROR - " + kSource + ":open() - AppleSmartBattery service not found\n");
}

TEST_F(BatteryTest, SecondOpenWarnsAndKeepsTheFirstHandle)
{
    Battery battery = opened();
    const quint32 first = battery.service;
    ASSERT_NE(first, 0u);
    qint32 result = 0;
    const std::string out = capturedLog([&] { result = battery.open(); });
    EXPECT_EQ(result, Battery::kIOReturnStillOpen);
    // A replaced handle would show here, since a second match yields 20 instead of 10.
    EXPECT_EQ(battery.service, first);
    EXPECT_EQ(out, "WARNING - " + kSource + ":open() - AppleSmartBattery connection already open\n");
}

TEST_F(BatteryTest, CloseAlwaysEndsClosedAndAllowsAFreshOpen)
{
    Battery battery = opened();
    EXPECT_EQ(capturedLog([&] { EXPECT_EQ(battery.close(), 0); }), "");
    EXPECT_EQ(battery.service, 0u);

    EXPECT_EQ(battery.open(), 0);
    // A failing release hands its code on to the caller, yet the reader still drops the handle,
    // otherwise the open() below would report a connection that is still open.
    registry.releaseResult = -5;
    const std::string out = capturedLog([&] { EXPECT_EQ(battery.close(), -5); });
    EXPECT_EQ(battery.service, 0u);
    EXPECT_EQ(out, "ERROR - " + kSource + ":close() - Failed to close\n");
    EXPECT_EQ(battery.open(), 0);
    // One match from opened(), one after the clean close and one after the failed close.
    EXPECT_EQ(registry.matched, 3);
}

TEST_F(BatteryTest, ReadsEachPropertyByItsRegistryName)
{
    registry.properties = {{"CurrentCapacity", qint64(4321)},
                           {"MaxCapacity", qint64(5000)},
                           {"DesignCapacity", qint64(5200)},
                           {"CycleCount", qint64(187)},
                           {"DesignCycleCount9C", qint64(1000)},
                           {"ExternalConnected", true},
                           {"IsCharging", true},
                           {"FullyCharged", false},
                           {"TimeRemaining", qint64(135)}};
    const Battery battery = opened();
    EXPECT_EQ(battery.currentCapacity(), 4321);
    EXPECT_EQ(battery.maxCapactiy(), 5000);
    EXPECT_EQ(battery.designCapacity(), 5200);
    EXPECT_EQ(battery.cycleCount(), 187);
    EXPECT_EQ(battery.designCycleCount(), 1000);
    EXPECT_EQ(battery.isACPowered(), true);
    EXPECT_EQ(battery.isCharging(), true);
    EXPECT_EQ(battery.isCharged(), false);
    EXPECT_EQ(battery.timeRemaining(), 135);
    // 4321 of 5000 is 86.42 percent, cut to 86.
    EXPECT_EQ(battery.charge(), 86.0);
}

TEST_F(BatteryTest, MissingPropertiesAndAClosedReaderGiveNone)
{
    registry.properties = {{"CurrentCapacity", qint64(10)}, {"MaxCapacity", qint64(20)}, {"IsCharging", true}};
    // Never opened, so the values present in the registry must not come through.
    Battery closed;
    EXPECT_FALSE(closed.currentCapacity().has_value());
    EXPECT_FALSE(closed.isCharging().has_value());
    EXPECT_FALSE(closed.charge().has_value());

    const Battery battery = opened();
    EXPECT_FALSE(battery.designCycleCount().has_value());
    EXPECT_FALSE(battery.temperature().has_value());
    EXPECT_FALSE(battery.timeRemainingFormatted().has_value());
    // An absent flag stays unknown and is not taken as false.
    EXPECT_FALSE(battery.isCharged().has_value());
}

// The capacities are QVariants so that an invalid one can mean that the property is absent.
struct BatteryChargeCase {
    QVariant current, maximum;
    std::optional<double> charge;
    friend void PrintTo(const BatteryChargeCase &c, std::ostream *os)
    {
        *os << c.current.toString().toStdString() << '/' << c.maximum.toString().toStdString();
    }
};

// Adds only the parameter interface, because BatteryTest already derives from testing::Test and
// TestWithParam would bring in that base a second time.
class BatteryCharge : public BatteryTest, public ::testing::WithParamInterface<BatteryChargeCase>
{};

TEST_P(BatteryCharge, WholePercentRoundedDown)
{
    // An invalid variant leaves the key out of the map, which is not the same as storing an
    // invalid value under it.
    if (GetParam().current.isValid())
        registry.properties.insert("CurrentCapacity", GetParam().current);
    if (GetParam().maximum.isValid())
        registry.properties.insert("MaxCapacity", GetParam().maximum);
    EXPECT_EQ(opened().charge(), GetParam().charge);
}

// 4999 of 5000 is 99.98 percent and must read 99, so 100 appears only at full capacity. A maximum
// of 0 or below gives no charge instead of a division by zero or a negative percentage.
INSTANTIATE_TEST_SUITE_P(Capacities, BatteryCharge,
                         ::testing::Values(BatteryChargeCase{qint64(4321), qint64(5000), 86.0},
                                           BatteryChargeCase{qint64(5000), qint64(5000), 100.0},
                                           BatteryChargeCase{qint64(4999), qint64(5000), 99.0},
                                           BatteryChargeCase{qint64(0), qint64(5000), 0.0},
                                           BatteryChargeCase{qint64(4321), qint64(0), std::nullopt},
                                           BatteryChargeCase{qint64(4321), qint64(-1), std::nullopt},
                                           BatteryChargeCase{qint64(4321), QVariant(), std::nullopt}));

struct TimeCase {
    qint64 minutes;
    const char *text;
    friend void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.minutes; }
};

class BatteryTime : public BatteryTest, public ::testing::WithParamInterface<TimeCase>
{};

TEST_P(BatteryTime, HoursAndTwoDigitMinutes)
{
    registry.properties.insert("TimeRemaining", GetParam().minutes);
    EXPECT_EQ(opened().timeRemainingFormatted(), QString::fromLatin1(GetParam().text));
}

// 65535 minutes are 1092 hours and 15 minutes. Integer division truncates toward zero, so -65
// splits into -1 and -5, each with its own sign, and "-5" already fills the two places that pad 5
// to "05".
INSTANTIATE_TEST_SUITE_P(Minutes, BatteryTime,
                         ::testing::Values(TimeCase{135, "2:15"}, TimeCase{5, "0:05"}, TimeCase{0, "0:00"},
                                           TimeCase{65535, "1092:15"}, TimeCase{-65, "-1:-5"}));

// The raw value is in hundredths of a degree Celsius; the other three are the expected readings in
// whole degrees.
struct TemperatureCase {
    double raw;
    double celsius, fahrenheit, kelvin;
    friend void PrintTo(const TemperatureCase &c, std::ostream *os) { *os << c.raw; }
};

class BatteryTemperature : public BatteryTest, public ::testing::WithParamInterface<TemperatureCase>
{};

// The order matters: 3012 is 30.12 °C, which is 86.216 °F and rounds up to 87. Rounding to 31 °C
// first would give 87.8 °F and so 88.
TEST_P(BatteryTemperature, ConvertsThenRoundsUp)
{
    registry.properties.insert("Temperature", GetParam().raw);
    const Battery battery = opened();
    // Without an argument the unit is Celsius.
    EXPECT_EQ(battery.temperature(), GetParam().celsius);
    EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Celsius), GetParam().celsius);
    EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Fahrenheit), GetParam().fahrenheit);
    EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Kelvin), GetParam().kelvin);
}

// Whole values stay as they are, so 3000 gives exactly 30 °C and 86 °F, but the Kelvin offset of
// 273.15 leaves a fraction: 303.15 becomes 304.
INSTANTIATE_TEST_SUITE_P(Raw, BatteryTemperature,
                         ::testing::Values(TemperatureCase{3012, 31.0, 87.0, 304.0},
                                           TemperatureCase{3000, 30.0, 86.0, 304.0},
                                           TemperatureCase{0, 0.0, 32.0, 274.0}));

// Follows the kernel's units through to the reader: microampere-hours become milliampere-hours
// (4400000 to 4400), seconds become minutes (4500 to 75, shown as 1:15), and tenths of a degree
// are rounded up (345 is 34.5, read as 35). The charge is 62.5 percent, cut to 62.
TEST(BatteryOnPowerSupplyFiles, ReadsALinuxBatteryEndToEnd)
{
    QTemporaryDir root;
    writeSupply(root.path(), "ADP1", {{"type", "Mains"}, {"online", "1"}});
    writeSupply(root.path(), "BAT0",
                {{"type", "Battery"},
                 {"status", "Charging"},
                 {"charge_now", "2500000"},
                 {"charge_full", "4000000"},
                 {"charge_full_design", "4400000"},
                 {"cycle_count", "312"},
                 {"time_to_full_now", "4500"},
                 {"temp", "345"}});
    BatteryRegistry registry(root.path());
    ScopedCurrent<BatteryRegistry> use(registry);
    Battery battery;
    ASSERT_EQ(battery.open(), 0);
    EXPECT_EQ(battery.charge(), 62.0);
    EXPECT_EQ(battery.designCapacity(), 4400);
    EXPECT_EQ(battery.cycleCount(), 312);
    // The tree has no entry for a design cycle count, so the value is absent rather than 0.
    EXPECT_FALSE(battery.designCycleCount().has_value());
    EXPECT_EQ(battery.isACPowered(), true);
    EXPECT_EQ(battery.isCharging(), true);
    EXPECT_EQ(battery.isCharged(), false);
    EXPECT_EQ(battery.timeRemainingFormatted(), QStringLiteral("1:15"));
    EXPECT_EQ(battery.temperature(), 35.0);
    EXPECT_EQ(battery.close(), 0);
}

TEST(BatteryOnPowerSupplyFiles, DesktopWithoutBatteryCannotOpen)
{
    QTemporaryDir root;
    // A mains adapter alone must not be matched as a battery.
    writeSupply(root.path(), "AC", {{"type", "Mains"}, {"online", "1"}});
    BatteryRegistry registry(root.path());
    ScopedCurrent<BatteryRegistry> use(registry);
    Battery battery;
    qint32 result = 0;
    capturedLog([&] { result = battery.open(); });
    EXPECT_EQ(result, Battery::kIOReturnNotFound);
    EXPECT_FALSE(battery.charge().has_value());
}
