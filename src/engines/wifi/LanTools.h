#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One host of the neighbour table.
struct IPHost {
    QString ip;   // dotted IPv4
    QString name; // the hardware address, one-digit groups padded to two
};

// The pure pieces of the LAN count: the netmask table, the neighbour-table
// parser with its first filters, and the subnet test.
class Tools
{
public:
    Tools() = delete;

    // "0xffffff00" -> "/24"; 33 entries, one per prefix length.
    static const QMap<QString, QString> &netmaskTable();
    // Trimmed lookup in the table; nothing for a mask that is not a key.
    static std::optional<QString> convertBitmask(const QString &netmask);
    // The "0x" + eight lower-case digits form of a mask value.
    static QString maskText(quint32 mask);

    // "0:1b:63:a:4:5f" -> "00:1b:63:0a:04:5f"; a text without ":" unchanged.
    static QString padHardwareAddress(const QString &address);
    // Whether a host passes the first filters: not a broadcast hardware
    // address, not link-local, not a .0 or .255 address text.
    static bool keepsHost(const IPHost &host);
    // Hosts of a /proc/net/arp text, in table order, that pass keepsHost.
    // Incomplete entries (flags 0) are left out; with `device` set, only the
    // entries of that interface count.
    static QList<IPHost> parseArpTable(const QString &text, const QString &device = QString());

    // Upper-case hexadecimal digits without leading zeros ("0" for zero).
    static QString decTohex(quint64 number);
    // Hex text with an optional "0x"/"0X"; empty text gives 0.
    static quint64 hexTodec(const QString &number);
    // A dotted address as a number, a piece that is not decimal counting 0.
    static quint64 addressValue(const QString &address);

    // The other hosts of the own subnet, each once, sorted. `maskText` in
    // the table's form (empty: mask 0); `ownAddress` nothing when unread.
    static QStringList sameNetworkSegment(const QList<IPHost> &hosts, const std::optional<QString> &ownAddress,
                                          const QString &maskText);
};
