/*
 * Runs BatteryRegistry on power-supply folders written into a temporary directory in the layout of
 * the kernel's sysfs files. A test writes its supplies first, builds a registry on that root, gets
 * a handle from matchService() and reads properties by name through it. Handle 0 means that no
 * service matched, and a property that cannot be told comes back without a value instead of as
 * zero. The expected numbers cover the conversion from the kernel's micro-units and seconds to
 * milliampere-hours, milliamperes and minutes.
 */
#include "platform/BatteryRegistry.h"

#include "platform/HostFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace hostfixtures;

namespace {

const QString kService = QStringLiteral("AppleSmartBattery");

// A laptop battery that counts charge (µAh), discharging on battery power.
void writeChargeBattery(const QString &root, const QByteArray &status = "Discharging")
{
    // The adapter follows the battery's status: offline while discharging, online for any other
    // status.
    writeSupply(root, "AC", {{"type", "Mains"}, {"online", status == "Discharging" ? "0" : "1"}});
    writeSupply(root, "BAT0",
                {{"type", "Battery"},
                 {"present", "1"},
                 {"status", status},
                 {"charge_now", "4321000"},
                 {"charge_full", "5000000"},
                 {"charge_full_design", "5200000"},
                 {"current_now", "1500000"},
                 {"cycle_count", "187"},
                 {"temp", "301"}});
}

} // namespace

TEST(BatteryRegistry, MachineWithoutBatteryMatchesNothing)
{
    QTemporaryDir root;
    writeSupply(root.path(), "AC", {{"type", "Mains"}, {"online", "1"}});
    // A wireless mouse's battery is not the machine's.
    writeSupply(root.path(), "hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}});
    // An explicit "present" of 0 rules a battery out. A missing file does not, as the
    // energy-counting battery below shows by leaving it out.
    writeSupply(root.path(), "BAT1", {{"type", "Battery"}, {"present", "0"}});
    BatteryRegistry registry(root.path());
    EXPECT_EQ(registry.matchService(kService), 0u);
}

TEST(BatteryRegistry, OnlyTheSmartBatteryServiceIsKnown)
{
    QTemporaryDir root;
    writeChargeBattery(root.path());
    BatteryRegistry registry(root.path());
    // The battery is there, so only the name can make this fail: a longer name that begins with
    // the known one does not match.
    EXPECT_EQ(registry.matchService(QStringLiteral("AppleSmartBatteryManager")), 0u);
    EXPECT_NE(registry.matchService(kService), 0u);
}

TEST(BatteryRegistry, ReadsAChargeCountingBattery)
{
    QTemporaryDir root;
    writeChargeBattery(root.path());
    BatteryRegistry registry(root.path());
    const auto handle = registry.matchService(kService);
    ASSERT_NE(handle, 0u);
    const auto value = [&](const char *key) { return registry.property(handle, QLatin1String(key)); };
    // Capacities go from µAh to mAh: 4321000 becomes 4321.
    EXPECT_EQ(value("CurrentCapacity"), QVariant(qint64(4321)));
    EXPECT_EQ(value("MaxCapacity"), QVariant(qint64(5000)));
    EXPECT_EQ(value("DesignCapacity"), QVariant(qint64(5200)));
    EXPECT_EQ(value("CycleCount"), QVariant(qint64(187)));
    EXPECT_EQ(value("Temperature"), QVariant(3010.0)); // tenths of a degree -> hundredths
    // The file holds a positive 1500000 µA; the minus sign comes from the battery discharging.
    EXPECT_EQ(value("Amperage"), QVariant(qint64(-1500)));
    EXPECT_EQ(value("ExternalConnected"), QVariant(false));
    EXPECT_EQ(value("IsCharging"), QVariant(false));
    EXPECT_EQ(value("FullyCharged"), QVariant(false));
    // 4321 mAh at 1500 mA last 172.84 minutes; the integer division drops the fraction, so 172 is
    // expected.
    EXPECT_EQ(value("TimeRemaining"), QVariant(qint64(4321 * 60 / 1500)));
    // Names that the registry has no value for give an empty optional, so a caller can tell them
    // from a real zero.
    EXPECT_FALSE(value("DesignCycleCount9C").has_value());
    EXPECT_FALSE(value("NoSuchProperty").has_value());
}

TEST(BatteryRegistry, ConvertsEnergyToChargeAtTheDesignVoltage)
{
    QTemporaryDir root;
    writeSupply(root.path(), "BAT0",
                {{"type", "Battery"},
                 {"status", "Charging"},
                 {"energy_now", "30000000"},
                 {"energy_full", "57000000"},
                 {"energy_full_design", "60000000"},
                 {"voltage_min_design", "15000000"},
                 {"power_now", "27000000"}});
    BatteryRegistry registry(root.path());
    const auto handle = registry.matchService(kService);
    // Energy divided by the design voltage gives charge: 30 Wh / 15 V = 2 Ah, so 2000 mAh.
    // Likewise 57 Wh gives 3800 and 60 Wh gives 4000.
    EXPECT_EQ(registry.property(handle, "CurrentCapacity"), QVariant(qint64(2000)));
    EXPECT_EQ(registry.property(handle, "MaxCapacity"), QVariant(qint64(3800)));
    EXPECT_EQ(registry.property(handle, "DesignCapacity"), QVariant(qint64(4000)));
    // No adapter listed: charging means external power.
    EXPECT_EQ(registry.property(handle, "ExternalConnected"), QVariant(true));
    EXPECT_EQ(registry.property(handle, "IsCharging"), QVariant(true));
    // (57 - 30) Wh at 27 W: one hour to full.
    EXPECT_EQ(registry.property(handle, "TimeRemaining"), QVariant(qint64(60)));
    // There is no temperature or cycle file in this folder, so neither property has a value.
    EXPECT_FALSE(registry.property(handle, "Temperature").has_value());
    EXPECT_FALSE(registry.property(handle, "CycleCount").has_value());
}

// One battery state and the minutes expected from it; an empty `minutes` means that the property
// must have no value at all. PrintTo gives GoogleTest the case's name to show in place of the
// struct's raw bytes.
struct TimeCase {
    const char *name;
    QList<QPair<QString, QByteArray>> files;
    std::optional<qint64> minutes;
    friend void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.name; }
};

class BatteryRegistryTime : public ::testing::TestWithParam<TimeCase>
{};

TEST_P(BatteryRegistryTime, TimeRemaining)
{
    QTemporaryDir root;
    // The type is common to all cases, so a case lists only the files that matter to its estimate.
    QList<QPair<QString, QByteArray>> files{{"type", "Battery"}};
    files += GetParam().files;
    writeSupply(root.path(), "BAT0", files);
    BatteryRegistry registry(root.path());
    const auto handle = registry.matchService(kService);
    const auto value = registry.property(handle, "TimeRemaining");
    // Zero minutes and no value are different answers: a full battery must report 0, while one
    // without a usable current must report nothing.
    if (GetParam().minutes) {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toLongLong(), *GetParam().minutes);
    } else {
        EXPECT_FALSE(value.has_value());
    }
}

// Kernel estimates are in seconds: 8100 gives 135 minutes and 300 gives 5. Without one the time
// comes from charge and current: (3000 - 1000) / 1000 is two hours, so 120, and the negative
// current does not turn the result negative. A current of 0 must give no value, as there is
// nothing to divide by. The case names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    States, BatteryRegistryTime,
    ::testing::Values(
        TimeCase{"Full", {{"status", "Full"}}, 0},
        TimeCase{"KernelEstimateToEmpty", {{"status", "Discharging"}, {"time_to_empty_now", "8100"}}, 135},
        TimeCase{"KernelEstimateToFull", {{"status", "Charging"}, {"time_to_full_now", "300"}}, 5},
        TimeCase{"ChargeToFull",
                 {{"status", "Charging"}, {"charge_now", "1000"}, {"charge_full", "3000"}, {"current_now", "-1000"}},
                 120},
        TimeCase{"NoCurrentFlowing",
                 {{"status", "Discharging"}, {"charge_now", "1000"}, {"current_now", "0"}},
                 std::nullopt},
        TimeCase{
            "NotCharging", {{"status", "Not charging"}, {"charge_now", "1000"}, {"current_now", "10"}}, std::nullopt},
        TimeCase{"NoStatus", {{"charge_now", "1000"}}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BatteryRegistry, ExternalPowerFromAnyOnlineAdapter)
{
    QTemporaryDir root;
    writeChargeBattery(root.path());
    // The mains adapter written above is offline and the battery still says "Discharging", so this
    // USB supply alone makes the machine count as externally powered.
    writeSupply(root.path(), "ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}});
    BatteryRegistry registry(root.path());
    EXPECT_EQ(registry.property(registry.matchService(kService), "ExternalConnected"), QVariant(true));
}

TEST(BatteryRegistry, ReleasedHandlesReadNothingAndReleaseOnce)
{
    QTemporaryDir root;
    writeChargeBattery(root.path());
    BatteryRegistry registry(root.path());
    // Two matches of the same battery give two handles with separate lifetimes: releasing the
    // first leaves the second readable. A second release of the same handle, or a release of 0,
    // answers BadHandle.
    const auto first = registry.matchService(kService);
    const auto second = registry.matchService(kService);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.release(first), BatteryRegistry::Success);
    EXPECT_EQ(registry.release(first), BatteryRegistry::BadHandle);
    EXPECT_EQ(registry.release(0), BatteryRegistry::BadHandle);
    EXPECT_FALSE(registry.property(first, "CurrentCapacity").has_value());
    EXPECT_TRUE(registry.property(second, "CurrentCapacity").has_value());
}
