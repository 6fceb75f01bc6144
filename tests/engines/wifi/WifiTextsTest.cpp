/*
 * Pins the text WifiTexts produces, from single words for enum values up to the multi-line dump of
 * an interface. The tests climb in that order: words and numbers, the security list, one-line
 * networks, then interfaces whose cached networks appear as such lines, indented. Nearly all
 * comparisons are of whole strings, so changing one word can also break the line tests further
 * down.
 */
#include "engines/wifi/WifiTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(WifiTexts, EnumerationWords)
{
    struct Case {
        QString got;
        const char *want;
    };
    // Letter case counts: "5 Ghz" is expected in this spelling here and again in the network and
    // interface lines. The cast to 9 checks that a value outside the modes listed here still
    // yields a word. Rates carry one decimal, so 144 becomes "144.0", and units are left to the
    // interface text.
    const Case cases[] = {
        {WifiTexts::phyMode(WifiPHYMode::None), "none"},
        {WifiTexts::phyMode(WifiPHYMode::A), "802.11a"},
        {WifiTexts::phyMode(WifiPHYMode::B), "802.11b"},
        {WifiTexts::phyMode(WifiPHYMode::G), "802.11g"},
        {WifiTexts::phyMode(WifiPHYMode::N), "802.11n"},
        {WifiTexts::phyMode(WifiPHYMode::AC), "802.11ac"},
        {WifiTexts::phyMode(static_cast<WifiPHYMode>(9)), "unknown"},
        {WifiTexts::interfaceMode(WifiInterfaceMode::None), "none"},
        {WifiTexts::interfaceMode(WifiInterfaceMode::Station), "Station"},
        {WifiTexts::interfaceMode(WifiInterfaceMode::IBSS), "Adhoc"},
        {WifiTexts::interfaceMode(WifiInterfaceMode::HostAP), "AP"},
        {WifiTexts::channelBand(WifiChannelBand::Unknown), "unknown"},
        {WifiTexts::channelBand(WifiChannelBand::Band2GHz), "2 GHz"},
        {WifiTexts::channelBand(WifiChannelBand::Band5GHz), "5 Ghz"},
        {WifiTexts::channelWidth(WifiChannelWidth::Unknown), "unknown"},
        {WifiTexts::channelWidth(WifiChannelWidth::Width20MHz), "20 MHz"},
        {WifiTexts::channelWidth(WifiChannelWidth::Width40MHz), "40 MHz"},
        {WifiTexts::channelWidth(WifiChannelWidth::Width80MHz), "80 MHz"},
        {WifiTexts::channelWidth(WifiChannelWidth::Width160MHz), "160 MHz"},
        {WifiTexts::rate(144), "144.0"},
        {WifiTexts::rate(866.7), "866.7"},
        {WifiTexts::rate(0), "0.0"},
        {WifiTexts::signal(-57), "-57"},
        {WifiTexts::truth(true), "true"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

TEST(WifiTexts, SecurityValuesInTableOrder)
{
    // Matched by index with securityValues(), so a new value needs its word at the same position
    // and both uses of 12 raised.
    const char *words[] = {"none",       "WEP",         "WPA Personal",   "WPA Personal Mixed",   "WPA2 Personal",
                           "Personal",   "Dynamic WEP", "WPA Enterprise", "WPA Enterprise Mixed", "WPA2 Enterprise",
                           "Enterprise", "unknown"};
    const QList<WifiSecurity> values = WifiTexts::securityValues();
    // Must stop the test on a mismatch, since the loop below indexes the list up to 11.
    ASSERT_EQ(values.size(), 12);
    EXPECT_EQ(values.last(), WifiSecurity::Unknown);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(WifiTexts::security(values[i]), QString::fromUtf8(words[i])) << i;
}

// Shared by the network and interface tests; it prints as "36 (5 Ghz, 80 MHz)".
WifiChannel channel36()
{
    return {36, WifiChannelBand::Band5GHz, WifiChannelWidth::Width80MHz};
}

TEST(WifiTexts, NetworkLines)
{
    WifiNetwork home;
    home.ssid = QStringLiteral("Home");
    home.wlanChannel = channel36();
    home.rssiValue = -61;
    home.security = {WifiSecurity::WPA2Personal};

    // Left at its defaults: the name gets a placeholder, while channel and security stay as empty
    // fields.
    WifiNetwork anonymous;
    // Copying home means only the fields set below differ. The bssid part is appended only when
    // there is one, so home's own line ends after ibss.
    WifiNetwork withBssid = home;
    withBssid.bssid = QStringLiteral("aa:bb:cc:dd:ee:ff");
    withBssid.ibss = true;
    // Given in the reverse of the expected order: the text lists WEP (index 1 in the table above)
    // before WPA2 Enterprise (index 9).
    withBssid.security = {WifiSecurity::WPA2Enterprise, WifiSecurity::WEP};

    struct Case {
        WifiNetwork n;
        const char *want;
    };
    const Case cases[] = {
        {home, "Home: channel=36 (5 Ghz, 80 MHz), rssi=-61, security=[WPA2 Personal], ibss=false"},
        {anonymous, "<no ssid>: channel=, rssi=0, security=[], ibss=false"},
        {withBssid,
         "Home: channel=36 (5 Ghz, 80 MHz), rssi=-61, security=[WEP, WPA2 Enterprise], ibss=true, "
         "bssid=aa:bb:cc:dd:ee:ff"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WifiTexts::network(c.n), QString::fromUtf8(c.want));
}

TEST(WifiTexts, InterfaceLines)
{
    // With only a name and a rate set, the ssid, bssid, channel, mac address, country code and
    // power lines drop out, while security, signal and noise still print their defaults.
    WifiInterfaceState bare;
    bare.interfaceName = QStringLiteral("wlan0");
    bare.transmitRate = 144;
    EXPECT_EQ(WifiTexts::interface(bare),
              QStringLiteral("interface: wlan0\n  active PHY mode: none\n  active: false\n  mode: none\n"
                             "  security: none\n  transmit rate: 144.0 Mbps\n  signal strength (rssi): 0 dBm\n"
                             "  noise: 0 dBm\n  cached networks:\n"));

    // The copy keeps wlan0 and the rate of 144, which the longer text expects again.
    WifiInterfaceState full = bare;
    full.ssid = QStringLiteral("Home");
    full.bssid = QStringLiteral("aa:bb:cc:dd:ee:ff");
    full.activePHYMode = WifiPHYMode::AC;
    full.serviceActive = true;
    full.interfaceMode = WifiInterfaceMode::Station;
    full.wlanChannel = channel36();
    full.security = WifiSecurity::WPA2Personal;
    full.hardwareAddress = QStringLiteral("11:22:33:44:55:66");
    full.countryCode = QStringLiteral("DE");
    full.transmitPower = 20;
    full.rssiValue = -57;
    full.noiseMeasurement = -90;
    WifiNetwork cached;
    cached.ssid = QStringLiteral("Cafe");
    full.cachedScanResults = {cached};
    EXPECT_EQ(WifiTexts::interface(full),
              QStringLiteral("interface: wlan0\n  ssid: Home\n  bssid: aa:bb:cc:dd:ee:ff\n  active PHY mode: 802.11ac\n"
                             "  active: true\n  mode: Station\n  channel: 36 (5 Ghz, 80 MHz)\n"
                             "  security: WPA2 Personal\n  mac address: 11:22:33:44:55:66\n  country code: DE\n"
                             "  transmit rate: 144.0 Mbps\n  power: 20 mW\n  signal strength (rssi): -57 dBm\n"
                             "  noise: -90 dBm\n  cached networks:\n"
                             "    Cafe: channel=, rssi=0, security=[], ibss=false\n"));
    // An empty list prints as brackets. For two interfaces only the seam is checked: the separator
    // follows the newline that ends the first one's text.
    EXPECT_EQ(WifiTexts::interfaces({}), QStringLiteral("[]"));
    EXPECT_TRUE(WifiTexts::interfaces({bare, bare}).contains(QStringLiteral("cached networks:\n, interface: wlan0")));
}

} // namespace
