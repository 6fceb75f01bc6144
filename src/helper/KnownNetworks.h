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
    // in name order, with "[wifi] ssid" and "seen-bssids". A connection kept
    // for certain users ("[connection] permissions") is answered only to one
    // of them: `user` is the asking user's name (empty: unknown, who gets only
    // the unrestricted ones).
    static qint64 addNetworkManagerConnections(const QString &folder, const QString &user, qint64 position,
                                               Folders &answer);

    // The Wi-Fi name and access points of one connection file; none when the
    // file has no [wifi] group.
    struct Connection {
        QString ssid;
        QStringList bssids;
        // The entries of "[connection] permissions" ("user:NAME:"); empty: every user's.
        QStringList permissions;
        bool isFor(const QString &user) const;
    };
    static std::optional<Connection> parseConnection(const QByteArray &keyFile);
};
