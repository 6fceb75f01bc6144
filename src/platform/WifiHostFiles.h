#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The kernel's view of one network interface, for the Wi-Fi figures that
// NetworkManager does not give: the signal level (/proc/net/wireless), the
// hardware address (/sys/class/net/<if>/address), the default gateway
// (/proc/net/route), the neighbour table (/proc/net/arp) and the IPv4
// address and mask (getifaddrs). Files are read under a root folder (empty
// for the real machine) so tests can build a tree; the address reader is
// virtual so tests can answer for it.
class WifiHostFiles
{
public:
    explicit WifiHostFiles(QString root = QString());
    virtual ~WifiHostFiles() = default;

    struct Ipv4 {
        QString address; // dotted
        quint32 mask = 0;
    };

    // Whether `name` can stand in a /sys path: not empty, no "/", not "." or "..".
    static bool isInterfaceName(const QString &name);

    // Signal level in dBm of `iface`; nothing when the kernel lists none.
    std::optional<qint64> signalLevel(const QString &iface) const;
    // Six colon-separated lower-case hexadecimal pairs.
    std::optional<QString> hardwareAddress(const QString &iface) const;
    // The gateway of the first default route through `iface`, dotted.
    std::optional<QString> gateway(const QString &iface) const;
    // The whole neighbour table text.
    QString neighbourTable() const;
    // The first IPv4 address of `iface` with its mask (never an IPv6 one).
    virtual std::optional<Ipv4> ipv4(const QString &iface) const;

private:
    std::optional<QByteArray> read(const QString &path) const;
    QString m_root;
};
