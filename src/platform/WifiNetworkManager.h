#pragma once

#include "platform/WifiBackend.h"

#include <QDBusConnection>
#include <QObject>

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

    QStringList interfaceNames() override;
    std::optional<WifiInterfaceState> interfaceState(const QString &name) override;
    std::optional<QList<WifiNetwork>> scan(const QString &name) override;
    bool associate(const QString &name, const WifiNetwork &network, const QString &password) override;
    void savedSecret(const QString &ssid, SecretCallback done) override;

    // How long a join may take before it counts as failed.
    void setJoinTimeLimit(int milliseconds) { m_joinLimitMs = milliseconds; }

    // NetworkManager's access-point flags as security values.
    static QSet<WifiSecurity> securityOf(uint flags, uint wpaFlags, uint rsnFlags);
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
