#include "platform/WifiHostFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <utility>

WifiHostFiles::WifiHostFiles(QString root) : m_root(std::move(root)) {}

bool WifiHostFiles::isInterfaceName(const QString &name)
{
    return !name.isEmpty() && name.size() < 64 && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QStringLiteral(".") && name != QStringLiteral("..");
}

std::optional<QByteArray> WifiHostFiles::read(const QString &path) const
{
    QFile file(m_root + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Kernel files are small; cap the read so a wrong root cannot flood us.
    return file.read(1 << 20);
}

std::optional<qint64> WifiHostFiles::signalLevel(const QString &iface) const
{
    const auto text = read(QStringLiteral("/proc/net/wireless"));
    if (!text || !isInterfaceName(iface))
        return std::nullopt;
    // "wlan0: 0000   54.  -56.  -256  ..." : status, link, level, noise
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || QString::fromUtf8(line.left(colon).trimmed()) != iface)
            continue;
        const QList<QByteArray> f = line.mid(colon + 1).simplified().split(' ');
        if (f.size() < 3)
            return std::nullopt;
        QByteArray level = f[2];
        if (level.endsWith('.'))
            level.chop(1);
        bool ok = false;
        const qint64 value = level.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Old drivers report an unsigned byte offset by 256.
        return value > 63 ? value - 256 : value;
    }
    return std::nullopt;
}

std::optional<QString> WifiHostFiles::hardwareAddress(const QString &iface) const
{
    if (!isInterfaceName(iface))
        return std::nullopt;
    const auto text = read(QStringLiteral("/sys/class/net/") + iface + QStringLiteral("/address"));
    if (!text)
        return std::nullopt;
    const QString address = QString::fromLatin1(text->trimmed()).toLower();
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$"));
    if (!form.match(address).hasMatch())
        return std::nullopt;
    return address;
}

std::optional<QString> WifiHostFiles::gateway(const QString &iface) const
{
    const auto text = read(QStringLiteral("/proc/net/route"));
    if (!text || !isInterfaceName(iface))
        return std::nullopt;
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; values in host (little-endian) order.
    const QList<QByteArray> lines = text->split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8 || QString::fromUtf8(f[0]) != iface)
            continue;
        bool okDest = false, okGate = false, okFlags = false, okMask = false;
        const quint32 dest = f[1].toUInt(&okDest, 16);
        const quint32 gate = f[2].toUInt(&okGate, 16);
        const quint32 flags = f[3].toUInt(&okFlags, 16);
        const quint32 mask = f[7].toUInt(&okMask, 16);
        constexpr quint32 kUp = 0x1, kGateway = 0x2;
        if (!okDest || !okGate || !okFlags || !okMask || dest != 0 || mask != 0
            || (flags & (kUp | kGateway)) != (kUp | kGateway))
            continue;
        return QStringLiteral("%1.%2.%3.%4")
            .arg(gate & 0xff)
            .arg((gate >> 8) & 0xff)
            .arg((gate >> 16) & 0xff)
            .arg((gate >> 24) & 0xff);
    }
    return std::nullopt;
}

QString WifiHostFiles::neighbourTable() const
{
    return QString::fromUtf8(read(QStringLiteral("/proc/net/arp")).value_or(QByteArray()));
}

std::optional<WifiHostFiles::Ipv4> WifiHostFiles::ipv4(const QString &iface) const
{
    if (!isInterfaceName(iface))
        return std::nullopt;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<Ipv4> found;
    const QByteArray name = iface.toUtf8();
    for (ifaddrs *a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || !a->ifa_name || a->ifa_addr->sa_family != AF_INET || name != a->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            continue;
        quint32 mask = 0;
        if (a->ifa_netmask)
            mask = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_netmask)->sin_addr.s_addr);
        found = Ipv4{QString::fromLatin1(text), mask};
    }
    freeifaddrs(list);
    return found;
}
