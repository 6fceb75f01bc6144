#pragma once

#include "platform/WifiHostFiles.h"

#include <QString>
#include <QStringList>

#include <optional>

class WiFiInfo;

// Counts the other hosts on the Wi-Fi interface's own IPv4 network: a ping
// sweep (nmap -sn when installed, else a datagram to each address so the
// kernel resolves its neighbours), then the neighbour table read through the
// subnet test. The sweep is bounded: never more than a /24 (a larger network
// is swept on the own address's /24), a time limit, one sweep at a time, and
// programs run from an argument vector, never a shell.
class LanSweep
{
public:
    LanSweep() = delete;

    struct Target {
        QString interfaceName;
        QString ownAddress; // dotted IPv4
        quint32 mask = 0;
    };
    struct Range {
        quint32 network = 0;
        int prefix = 0;
    };

    // The network swept for a target; nothing for a bad address or a
    // network with no host addresses (/31, /32).
    static std::optional<Range> sweptRange(const QString &ownAddress, quint32 mask);
    static QString rangeText(const Range &range); // "192.168.1.0/24"
    static QStringList nmapArguments(const QString &interfaceName, const Range &range, int timeLimitMs);

    // The sweep of `target`, reading the neighbour table from `files`.
    // Nothing when another sweep is running or the target is unusable.
    // `nmapProgram` empty: the own probe.
    static std::optional<QStringList> sweep(const Target &target, const WifiHostFiles &files, int timeLimitMs,
                                            const QString &nmapProgram);
    // nmap from the PATH, or empty text.
    static QString findNmap();

    // The other hosts of the Wi-Fi interface's network; nothing without a
    // Wi-Fi interface or an IPv4 address on it.
    static std::optional<QStringList> getSameNetworkSegment(const WiFiInfo &info, int timeLimitMs = 15000);
};
