#pragma once

#include "platform/WifiTypes.h"

#include <QList>
#include <QString>

// The text form of the Wi-Fi values: fixed words per enumeration value and
// the one-line and multi-line descriptions that nest them. Pure functions.
class WifiTexts
{
public:
    WifiTexts() = delete;

    static QString phyMode(WifiPHYMode value);
    static QString interfaceMode(WifiInterfaceMode value);
    static QString security(WifiSecurity value);
    static QString channelBand(WifiChannelBand value);
    static QString channelWidth(WifiChannelWidth value);
    // The twelve known security values: 0 to 10, then Unknown.
    static QList<WifiSecurity> securityValues();

    static QString truth(bool value);
    // Shortest exact decimal with at least one digit after the point (144.0).
    static QString rate(double value);
    // Signal in dBm as a plain whole number with its sign (-57).
    static QString signal(qint64 rssi);

    static QString channel(const WifiChannel &channel);
    // Members of `supported` in the order of securityValues(), as "[a, b]".
    static QString securitySet(const QSet<WifiSecurity> &supported);
    static QString network(const WifiNetwork &network);
    static QString interface(const WifiInterfaceState &state);
    static QString interfaces(const QList<WifiInterfaceState> &states);
};
