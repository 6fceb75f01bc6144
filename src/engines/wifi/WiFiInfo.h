#pragma once

#include "platform/WifiBackend.h"
#include "platform/WifiHostFiles.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The live state of the machine's Wi-Fi interfaces, read when the object is
// made (the interface list) or when a value is asked (everything else).
// Nothing is cached. Without a Wi-Fi interface, or without NetworkManager,
// every value is absent and status() says so plainly.
class WiFiInfo
{
public:
    WiFiInfo();
    WiFiInfo(WifiBackendRef backend, std::shared_ptr<WifiHostFiles> files);

    // What every WiFiInfo made without arguments reads; tests set fakes.
    static void setDefaultSources(WifiBackendRef backend, std::shared_ptr<WifiHostFiles> files);
    static WifiBackendRef defaultBackend();
    static std::shared_ptr<WifiHostFiles> defaultFiles();

    static QString noInterfaceText(); // "no Wi-Fi interface"
    // What the network lists say when the machine's Wi-Fi service
    // (NetworkManager) does not answer.
    static QString noServiceText();
    // What an empty list of networks in range says when the service runs
    // but manages no Wi-Fi device.
    static QString noDeviceText();
    // Whether the default backend's service answers; slow without a bus
    // reply, so not on a screen's thread where that matters.
    static bool serviceFound();

    QList<WifiInterfaceState> interfaces;

    // Empty when there is a Wi-Fi interface, else noInterfaceText().
    QString status() const;
    QString description() const;
    // IPv4 address and mask of the first Wi-Fi interface (never IPv6).
    std::optional<QString> ipAddress() const;
    std::optional<quint32> netmask() const;
    std::optional<QString> subway() const; // the mask, dotted
    std::optional<QString> gateWay() const;
    std::optional<QString> macAddress() const;
    std::optional<QString> signal() const;
    // A fresh scan of the first interface; nothing without one or on failure.
    std::optional<QList<WifiNetwork>> activityNetwork() const;
    // The first interface's name, when there is one.
    std::optional<QString> interfaceName() const;

    const WifiBackendRef &backend() const { return m_backend; }
    const std::shared_ptr<WifiHostFiles> &files() const { return m_files; }

    // The SSID the first Wi-Fi interface is on.
    static std::optional<QString> getWIFIName();
    // The last Wi-Fi interface name, or empty text.
    static QString getWIFIEN();

private:
    // The Wi-Fi interface's own IPv4 address and mask.
    std::optional<WifiHostFiles::Ipv4> ipv4() const;

    WifiBackendRef m_backend;
    std::shared_ptr<WifiHostFiles> m_files;
};
