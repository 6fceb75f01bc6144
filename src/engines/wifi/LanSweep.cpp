/*
 * Finds neighbours by provoking address resolution and then reading the kernel's neighbour table;
 * nothing nmap prints and no reply to a datagram is looked at. getSameNetworkSegment gathers the
 * interface name, address and mask, and sweep checks them, claims the process-wide flag, sends the
 * traffic and counts. Both routes, nmap and the datagrams, end in the same count, so they differ
 * just in how the table gets filled.
 */
#include "engines/wifi/LanSweep.h"

#include "engines/wifi/LanTools.h"
#include "engines/wifi/WiFiInfo.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

// Shared by all threads of the process; exchange in RunningGuard makes testing and claiming it one
// step.
std::atomic_bool g_running{false};

struct RunningGuard {
    bool owned = false;
    RunningGuard() { owned = !g_running.exchange(true); }
    ~RunningGuard()
    {
        // A guard that did not get the flag must leave it set, or it would release the sweep still
        // running.
        if (owned)
            g_running = false;
    }
};

// One empty datagram to the discard port of each address: the kernel has to
// resolve the neighbour first, which is all we want from it.
void probe(const QString &interfaceName, const LanSweep::Range &range, quint32 own)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const QByteArray device = interfaceName.toUtf8();
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.constData(), static_cast<socklen_t>(device.size()));
    // Counts the network and broadcast addresses too, which the loop leaves out: a /24 gives 256
    // and probes .1 to .254.
    const quint32 size = 1u << (32 - range.prefix);
    for (quint32 i = 1; i + 1 < size; ++i) {
        const quint32 address = range.network + i;
        if (address == own)
            continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(address);
        ::sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ::close(fd);
}

} // namespace

std::optional<LanSweep::Range> LanSweep::sweptRange(const QString &ownAddress, quint32 mask)
{
    QHostAddress address;
    if (!address.setAddress(ownAddress) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    int prefix = 0;
    // Counts the leading one bits: 0xffffff00 gives 24.
    while (prefix < 32 && (mask & (0x80000000u >> prefix)))
        ++prefix;
    // Bits left after the leading ones mean a gap: 0xff00ff00 counts 8 and still holds 0x00ff0000
    // after the shift. Shifting by 32 is undefined, hence the first test.
    if ((prefix < 32 && (mask << prefix) != 0))
        return std::nullopt; // not a contiguous mask
    prefix = std::max(prefix, 24);
    if (prefix > 30)
        return std::nullopt;
    const quint32 bits = 0xffffffffu << (32 - prefix);
    return Range{address.toIPv4Address() & bits, prefix};
}

QString LanSweep::rangeText(const Range &range)
{
    return QHostAddress(range.network).toString() + QLatin1Char('/') + QString::number(range.prefix);
}

QStringList LanSweep::nmapArguments(const QString &interfaceName, const Range &range, int timeLimitMs)
{
    // The limit is in whole seconds and at least one, so 15000 gives "15s" and 500 gives "1s". It
    // applies per host; sweep's deadline bounds the whole run.
    return {QStringLiteral("-sn"),
            QStringLiteral("-n"),
            QStringLiteral("-e"),
            interfaceName,
            QStringLiteral("--host-timeout"),
            QString::number(std::max(1, timeLimitMs / 1000)) + QStringLiteral("s"),
            QStringLiteral("--"),
            rangeText(range)};
}

QString LanSweep::findNmap()
{
    return QStandardPaths::findExecutable(QStringLiteral("nmap"));
}

std::optional<QStringList> LanSweep::sweep(const Target &target, const WifiHostFiles &files, int timeLimitMs,
                                           const QString &nmapProgram)
{
    if (!WifiHostFiles::isInterfaceName(target.interfaceName))
        return std::nullopt;
    const auto range = sweptRange(target.ownAddress, target.mask);
    if (!range)
        return std::nullopt;
    const RunningGuard guard;
    if (!guard.owned)
        return std::nullopt;

    const QDeadlineTimer deadline(timeLimitMs);
    // Filters with the target's full mask, not the narrowed range, so on a /16 known neighbours
    // outside the swept /24 count as well.
    const auto count = [&] {
        return Tools::sameNetworkSegment(Tools::parseArpTable(files.neighbourTable(), target.interfaceName),
                                         target.ownAddress, Tools::maskText(target.mask));
    };
    if (!nmapProgram.isEmpty()) {
        QProcess nmap;
        nmap.setStandardOutputFile(QProcess::nullDevice());
        nmap.setStandardErrorFile(QProcess::nullDevice());
        nmap.start(nmapProgram, nmapArguments(target.interfaceName, *range, timeLimitMs));
        // The deadline began before the start, so start-up time is taken off this wait. If nmap
        // fails to start or is killed, the table is still counted.
        if (nmap.waitForStarted(3000) && !nmap.waitForFinished(std::max<qint64>(1, deadline.remainingTime()))) {
            nmap.kill();
            nmap.waitForFinished(1000);
        }
        return count();
    }

    probe(target.interfaceName, *range, QHostAddress(target.ownAddress).toIPv4Address());
    // Neighbours answer within a few hundred milliseconds; stop once the
    // count has held still for a while, or at the time limit.
    QStringList hosts = count();
    // Each change restarts the quiet period: an unchanged table ends the wait after about 1.5 s, a
    // last change at 1.2 s after about 2.7 s.
    QDeadlineTimer still(1500);
    QDeadlineTimer least(1000);
    while (!deadline.hasExpired() && !(still.hasExpired() && least.hasExpired())) {
        QThread::msleep(100);
        QStringList now = count();
        if (now != hosts) {
            hosts = now;
            still.setRemainingTime(1500);
        }
    }
    return hosts;
}

std::optional<QStringList> LanSweep::getSameNetworkSegment(const WiFiInfo &info, int timeLimitMs)
{
    const auto name = info.interfaceName();
    if (!name || !info.files())
        return std::nullopt;
    const auto v4 = info.files()->ipv4(*name);
    if (!v4)
        return std::nullopt;
    return sweep({*name, v4->address, v4->mask}, *info.files(), timeLimitMs, findNmap());
}
