#pragma once

#include "platform/WifiTypes.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The Wi-Fi interfaces of the machine: their state, scans, joining and the
// secret saved for a network. The Linux backend is NetworkManager over the
// system bus (WifiNetworkManager); tests give a fake or a mocked bus.
class WifiBackend
{
public:
    virtual ~WifiBackend() = default;

    // Whether the Wi-Fi service itself (NetworkManager) answers at all.
    virtual bool serviceAvailable() { return true; }
    // Wi-Fi interface names; empty without Wi-Fi or without NetworkManager.
    virtual QStringList interfaceNames() = 0;
    virtual std::optional<WifiInterfaceState> interfaceState(const QString &name) = 0;
    // A fresh scan's networks; nothing when the scan fails.
    virtual std::optional<QList<WifiNetwork>> scan(const QString &name) = 0;
    // Joins `network` (one of the scan's) on `name`; false when refused.
    virtual bool associate(const QString &name, const WifiNetwork &network, const QString &password) = 0;
    // The password saved for `ssid`, handed to `done` later (nothing when
    // none is saved or the service does not answer).
    using SecretCallback = std::function<void(std::optional<QString>)>;
    virtual void savedSecret(const QString &ssid, SecretCallback done) = 0;

    // The machine's backend.
    static std::shared_ptr<WifiBackend> system();
};

using WifiBackendRef = std::shared_ptr<WifiBackend>;
