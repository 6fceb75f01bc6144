/*
 * Replaces the Wi-Fi platform layer with answers the test writes into public fields: interfaces,
 * scan results, join answers, secrets and an IPv4 address. Each attempt to join is also noted in
 * joins, so a test can check what was asked for. All answers are given within the call, and
 * savedSecret runs its callback before it returns.
 */
#pragma once

#include "platform/WifiBackend.h"
#include "platform/WifiHostFiles.h"

#include <QHash>

// A Wi-Fi machine described by the test.
class FakeWifiBackend : public WifiBackend
{
public:
    QList<WifiInterfaceState> states;
    QHash<QString, QList<WifiNetwork>> scans;           // missing: the scan fails
    QHash<QString, bool> joinAnswers;                   // by SSID; missing: joins
    QList<std::tuple<QString, QString, QString>> joins; // interface, ssid, password
    QHash<QString, QString> secrets;
    // Affects only serviceAvailable, interfaceNames and scan. The other overrides go on answering
    // from their fields.
    bool service = true; // false: NetworkManager does not answer

    bool serviceAvailable() override { return service; }
    QStringList interfaceNames() override
    {
        if (!service)
            return {};
        QStringList names;
        for (const auto &s : states)
            names.append(s.interfaceName);
        return names;
    }
    std::optional<WifiInterfaceState> interfaceState(const QString &name) override
    {
        for (const auto &s : states) {
            if (s.interfaceName == name)
                return s;
        }
        return std::nullopt;
    }
    std::optional<QList<WifiNetwork>> scan(const QString &name) override
    {
        // A scan that works but finds nothing needs an entry with an empty list.
        if (!service || !scans.contains(name))
            return std::nullopt;
        return scans.value(name);
    }
    bool associate(const QString &name, const WifiNetwork &network, const QString &password) override
    {
        // A network without an SSID is noted, and looked up in joinAnswers, under the empty text.
        joins.append({name, network.ssid.value_or(QString()), password});
        return joinAnswers.value(network.ssid.value_or(QString()), true);
    }
    void savedSecret(const QString &ssid, SecretCallback done) override
    {
        done(secrets.contains(ssid) ? std::optional<QString>(secrets.value(ssid)) : std::nullopt);
    }

    static WifiInterfaceState station(const QString &name, const QString &ssid)
    {
        WifiInterfaceState s;
        s.interfaceName = name;
        s.ssid = ssid;
        s.hardwareAddress = QStringLiteral("11:22:33:44:55:66");
        return s;
    }
    // A null argument leaves its field unset, which is not the same as an empty text.
    static WifiNetwork network(const char *ssid, const char *bssid)
    {
        WifiNetwork n;
        if (ssid)
            n.ssid = QString::fromUtf8(ssid);
        if (bssid)
            n.bssid = QString::fromUtf8(bssid);
        return n;
    }
};

// Kernel files under a root, with the interface's IPv4 address answered by the test.
class FakeHostFiles : public WifiHostFiles
{
public:
    using WifiHostFiles::WifiHostFiles;
    // Given for whatever interface is asked about; unset means that there is no address.
    std::optional<Ipv4> address;
    std::optional<Ipv4> ipv4(const QString &) const override { return address; }
};
