#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>

// The Wi-Fi values the engine reads from the platform, with the raw values
// the texts are keyed by. NetworkManager's own codes are turned into these by
// the backend.
enum class WifiPHYMode : qint64 { None = 0, A = 1, B = 2, G = 3, N = 4, AC = 5 };
enum class WifiInterfaceMode : qint64 { None = 0, Station = 1, IBSS = 2, HostAP = 3 };
enum class WifiSecurity : qint64 {
    None = 0,
    WEP = 1,
    WPAPersonal = 2,
    WPAPersonalMixed = 3,
    WPA2Personal = 4,
    Personal = 5,
    DynamicWEP = 6,
    WPAEnterprise = 7,
    WPAEnterpriseMixed = 8,
    WPA2Enterprise = 9,
    Enterprise = 10,
    Unknown = std::numeric_limits<qint64>::max(),
};
enum class WifiChannelBand : qint64 { Unknown = 0, Band2GHz = 1, Band5GHz = 2, Band6GHz = 3 };
enum class WifiChannelWidth : qint64 { Unknown = 0, Width20MHz = 1, Width40MHz = 2, Width80MHz = 3, Width160MHz = 4 };

// How a network lets a device in, which decides what joining sends: open,
// a WEP key, a WPA passphrase (PSK), WPA3's SAE, OWE (encrypted, no
// password), or 802.1X sign-in (Enterprise).
enum class WifiKeyManagement { Open, WEP, PSK, SAE, OWE, Enterprise, Unknown };

inline size_t qHash(WifiSecurity s, size_t seed = 0)
{
    return ::qHash(static_cast<qint64>(s), seed);
}

struct WifiChannel {
    qint64 channelNumber = 0;
    WifiChannelBand channelBand = WifiChannelBand::Unknown;
    WifiChannelWidth channelWidth = WifiChannelWidth::Unknown;
};

struct WifiNetwork {
    std::optional<QString> ssid;
    std::optional<QString> bssid;
    std::optional<WifiChannel> wlanChannel;
    qint64 rssiValue = 0;
    bool ibss = false;
    QSet<WifiSecurity> security; // what the network supports
    // What joining it takes; none when the backend does not say.
    std::optional<WifiKeyManagement> keyManagement;
    QString handle; // the backend's own reference (an access point path)
};

struct WifiInterfaceState {
    QString interfaceName;
    std::optional<QString> ssid;
    std::optional<QString> bssid;
    WifiPHYMode activePHYMode = WifiPHYMode::None;
    bool serviceActive = false;
    WifiInterfaceMode interfaceMode = WifiInterfaceMode::None;
    std::optional<WifiChannel> wlanChannel;
    WifiSecurity security = WifiSecurity::None;
    std::optional<QString> hardwareAddress;
    std::optional<QString> countryCode;
    double transmitRate = 0;  // Mbps
    qint64 transmitPower = 0; // mW
    qint64 rssiValue = 0;     // dBm
    qint64 noiseMeasurement = 0;
    QList<WifiNetwork> cachedScanResults;
};
