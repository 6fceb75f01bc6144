#pragma once

#include "platform/WifiBackend.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// Wi-Fi through NetworkManager on the system bus: Wi-Fi devices, their
// access points, scans, joining with AddAndActivateConnection, and the
// password of a saved connection through its GetSecrets (asked
// asynchronously, the SSID travelling as data). Without NetworkManager on
// the bus there is no Wi-Fi interface.
class WifiNetworkManager : public QObject, public WifiBackend
{
    Q_OBJECT
public:
    explicit WifiNetworkManager(const QDBusConnection &bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    bool serviceAvailable() override;
    QStringList interfaceNames() override;
    std::optional<WifiInterfaceState> interfaceState(const QString &name) override;
    std::optional<QList<WifiNetwork>> scan(const QString &name) override;
    bool associate(const QString &name, const WifiNetwork &network, const QString &password) override;
    void savedSecret(const QString &ssid, SecretCallback done) override;

    // How long a join may take before it counts as failed.
    void setJoinTimeLimit(int milliseconds) { m_joinLimitMs = milliseconds; }

    // NetworkManager's access-point flags as security values.
    static QSet<WifiSecurity> securityOf(uint flags, uint wpaFlags, uint rsnFlags);
    // What joining a network with these access-point flags takes.
    static WifiKeyManagement keyManagementOf(uint flags, uint wpaFlags, uint rsnFlags);
    // The join settings of the network's kind ("802-11-wireless-security");
    // none for a kind joined here without a password, nothing at all for
    // one that cannot be joined here (Enterprise, unknown).
    static std::optional<QVariantMap> securitySettings(const WifiNetwork &network, const QString &password);
    // NetworkManager's signal percent read back as dBm: it maps -100 dBm to
    // 0 % and -40 dBm (and above) to 100 %, in a straight line.
    static qint64 dbmOf(int percent);
    // A frequency in MHz as a channel (number and band).
    static std::optional<WifiChannel> channelOf(uint frequencyMHz, uint bandwidthMHz);

private:
    void requestSecret(const QString &connection, SecretCallback done);
    QString devicePath(const QString &name);
    WifiNetwork accessPoint(const QString &path);
    QVariantMap properties(const QString &path, const QString &interface);

    QDBusConnection m_bus;
    int m_joinLimitMs = 30000;
};
