/*
 * Turns Wi-Fi values into fixed English text, built in layers: words for single enumeration
 * values, then a channel or a set of securities, then one line per network, then a block of lines
 * per interface and a bracketed list of blocks. Each layer calls the ones below it, so a changed
 * word shows up in every description that contains it. Nothing is stored between calls, and
 * numbers are formatted without regard to the user's locale.
 */
#include "engines/wifi/WifiTexts.h"

#include <QLocale>
#include <QStringList>

// The switch has no default label, so a compiler can warn about an enumerator without a case. A
// number outside the enumeration, reached by a cast, falls through to "unknown".
QString WifiTexts::phyMode(WifiPHYMode value)
{
    switch (value) {
    case WifiPHYMode::None: return QStringLiteral("none");
    case WifiPHYMode::A: return QStringLiteral("802.11a");
    case WifiPHYMode::B: return QStringLiteral("802.11b");
    case WifiPHYMode::G: return QStringLiteral("802.11g");
    case WifiPHYMode::N: return QStringLiteral("802.11n");
    case WifiPHYMode::AC: return QStringLiteral("802.11ac");
    }
    return QStringLiteral("unknown");
}

QString WifiTexts::interfaceMode(WifiInterfaceMode value)
{
    switch (value) {
    case WifiInterfaceMode::None: return QStringLiteral("none");
    case WifiInterfaceMode::Station: return QStringLiteral("Station");
    case WifiInterfaceMode::IBSS: return QStringLiteral("Adhoc");
    case WifiInterfaceMode::HostAP: return QStringLiteral("AP");
    }
    return QStringLiteral("unknown");
}

QString WifiTexts::security(WifiSecurity value)
{
    switch (value) {
    case WifiSecurity::None: return QStringLiteral("none");
    case WifiSecurity::WEP: return QStringLiteral("WEP");
    case WifiSecurity::WPAPersonal: return QStringLiteral("WPA Personal");
    case WifiSecurity::WPAPersonalMixed: return QStringLiteral("WPA Personal Mixed");
    case WifiSecurity::WPA2Personal: return QStringLiteral("WPA2 Personal");
    case WifiSecurity::Personal: return QStringLiteral("Personal");
    case WifiSecurity::DynamicWEP: return QStringLiteral("Dynamic WEP");
    case WifiSecurity::WPAEnterprise: return QStringLiteral("WPA Enterprise");
    case WifiSecurity::WPAEnterpriseMixed: return QStringLiteral("WPA Enterprise Mixed");
    case WifiSecurity::WPA2Enterprise: return QStringLiteral("WPA2 Enterprise");
    case WifiSecurity::Enterprise: return QStringLiteral("Enterprise");
    // Breaks out to the shared return below, so Unknown and numbers without an enumerator read the
    // same.
    case WifiSecurity::Unknown: break;
    }
    return QStringLiteral("unknown");
}

QString WifiTexts::channelBand(WifiChannelBand value)
{
    switch (value) {
    case WifiChannelBand::Band2GHz: return QStringLiteral("2 GHz");
    case WifiChannelBand::Band5GHz: return QStringLiteral("5 Ghz");
    case WifiChannelBand::Band6GHz: return QStringLiteral("6 GHz");
    case WifiChannelBand::Unknown: break;
    }
    return QStringLiteral("unknown");
}

QString WifiTexts::channelWidth(WifiChannelWidth value)
{
    switch (value) {
    case WifiChannelWidth::Width20MHz: return QStringLiteral("20 MHz");
    case WifiChannelWidth::Width40MHz: return QStringLiteral("40 MHz");
    case WifiChannelWidth::Width80MHz: return QStringLiteral("80 MHz");
    case WifiChannelWidth::Width160MHz: return QStringLiteral("160 MHz");
    case WifiChannelWidth::Unknown: break;
    }
    return QStringLiteral("unknown");
}

// The order of this list is the order in which securitySet() prints. A security value missing here
// would never appear in that text, even when a network supports it.
QList<WifiSecurity> WifiTexts::securityValues()
{
    QList<WifiSecurity> values;
    for (qint64 v = 0; v <= 10; ++v)
        values.append(static_cast<WifiSecurity>(v));
    // Added by name because it lies outside the run of consecutive numbers above.
    values.append(WifiSecurity::Unknown);
    return values;
}

QString WifiTexts::truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString WifiTexts::rate(double value)
{
    // The 'f' format keeps large and small rates out of exponent notation, and the shortest
    // precision adds no rounding noise: 72.2 stays "72.2".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole number comes out without a point, so 144 gives "144" and is completed to "144.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString WifiTexts::signal(qint64 rssi)
{
    return QString::number(rssi);
}

// Channel 6 in the 2 GHz band at 20 MHz reads "6 (2 GHz, 20 MHz)".
QString WifiTexts::channel(const WifiChannel &channel)
{
    return QString::number(channel.channelNumber) + QStringLiteral(" (") + channelBand(channel.channelBand)
        + QStringLiteral(", ") + channelWidth(channel.channelWidth) + QStringLiteral(")");
}

QString WifiTexts::securitySet(const QSet<WifiSecurity> &supported)
{
    QStringList parts;
    // Walks the fixed list rather than the set, because a QSet has no stable order and the text
    // would differ between runs. An empty set gives "[]".
    for (const WifiSecurity value : securityValues()) {
        if (supported.contains(value))
            parts.append(security(value));
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Gives for example "Home: channel=6 (2 GHz, 20 MHz), rssi=-57, security=[WPA2 Personal],
// ibss=false", followed by the BSSID when it is known. An SSID that is present but empty is not
// the same as an absent one: it leaves just ": " at the front.
QString WifiTexts::network(const WifiNetwork &network)
{
    QString text = network.ssid ? *network.ssid + QStringLiteral(": ") : QStringLiteral("<no ssid>: ");
    // A network without a channel has nothing to show there.
    text += QStringLiteral("channel=") + (network.wlanChannel ? channel(*network.wlanChannel) : QString());
    text += QStringLiteral(", rssi=") + QString::number(network.rssiValue);
    text += QStringLiteral(", security=") + securitySet(network.security);
    text += QStringLiteral(", ibss=") + truth(network.ibss);
    if (network.bssid)
        text += QStringLiteral(", bssid=") + *network.bssid;
    return text;
}

QString WifiTexts::interface(const WifiInterfaceState &s)
{
    QString text;
    // Ends each entry with a newline, the last one included, so the block can be extended without
    // checking what came before.
    const auto line = [&text](const QString &label, const QString &value) {
        text += label + value + QLatin1Char('\n');
    };
    line(QStringLiteral("interface: "), s.interfaceName);
    // Optional values drop their whole line when absent, so a reader of this text cannot rely on
    // line positions.
    if (s.ssid)
        line(QStringLiteral("  ssid: "), *s.ssid);
    if (s.bssid)
        line(QStringLiteral("  bssid: "), *s.bssid);
    line(QStringLiteral("  active PHY mode: "), phyMode(s.activePHYMode));
    line(QStringLiteral("  active: "), truth(s.serviceActive));
    line(QStringLiteral("  mode: "), interfaceMode(s.interfaceMode));
    if (s.wlanChannel)
        line(QStringLiteral("  channel: "), channel(*s.wlanChannel));
    line(QStringLiteral("  security: "), security(s.security));
    if (s.hardwareAddress)
        line(QStringLiteral("  mac address: "), *s.hardwareAddress);
    if (s.countryCode)
        line(QStringLiteral("  country code: "), *s.countryCode);
    line(QStringLiteral("  transmit rate: "), rate(s.transmitRate) + QStringLiteral(" Mbps"));
    // A power of 0 is left out instead of being shown as "0 mW".
    if (s.transmitPower != 0)
        line(QStringLiteral("  power: "), QString::number(s.transmitPower) + QStringLiteral(" mW"));
    line(QStringLiteral("  signal strength (rssi): "), QString::number(s.rssiValue) + QStringLiteral(" dBm"));
    line(QStringLiteral("  noise: "), QString::number(s.noiseMeasurement) + QStringLiteral(" dBm"));
    // The heading is written even when no cached network follows.
    line(QStringLiteral("  cached networks:"), QString());
    for (const WifiNetwork &n : s.cachedScanResults)
        line(QStringLiteral("    "), network(n));
    return text;
}

// Every block ends with a newline, so the ", " between two blocks stands at the start of a line,
// as does the closing bracket. No interfaces give "[]".
QString WifiTexts::interfaces(const QList<WifiInterfaceState> &states)
{
    QStringList parts;
    for (const WifiInterfaceState &s : states)
        parts.append(interface(s));
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}
