#pragma once

#include "privileged/HelperProtocol.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// The system's known Wi-Fi networks as the helper answers them: every network
// name and every access-point address, each mapped to [position of its record].
class KnownNetworks
{
public:
    // The airport preferences list ("KnownNetworks" -> records with "SSIDString"
    // and "BSSIDList" / "LEAKY_AP_BSSID"). Records are numbered from `position`;
    // returns the position after the last record.
    static qint64 addAirportPreferences(const QVariant &preferences, qint64 position, Folders &answer);
    // NetworkManager's saved connections: one record per "*.nmconnection" file,
    // in name order, with "[wifi] ssid" and "seen-bssids".
    static qint64 addNetworkManagerConnections(const QString &folder, qint64 position, Folders &answer);

    // The Wi-Fi name and access points of one connection file; none when the
    // file has no [wifi] group.
    struct Connection {
        QString ssid;
        QStringList bssids;
    };
    static std::optional<Connection> parseConnection(const QByteArray &keyFile);
};
