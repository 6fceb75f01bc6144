/*
 * Pure text and number helpers that turn a neighbour table into the list of other hosts on a
 * subnet. parseArpTable splits the text and filters rows through keepsHost; sameNetworkSegment
 * then compares addresses under the mask. Addresses and masks both travel as text and become
 * numbers through hexTodec, so maskText's form has to stay readable to it.
 */
#include "engines/wifi/LanTools.h"

#include <QSet>
#include <QStringView>

const QMap<QString, QString> &Tools::netmaskTable()
{
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> t;
        for (int n = 0; n <= 32; ++n) {
            // The 64-bit shift pushes the surplus ones above bit 31 and the cast drops them: n =
            // 24 gives 0xffffffff00, then 0xffffff00.
            const quint32 mask = n == 0 ? 0u : static_cast<quint32>(0xffffffffull << (32 - n));
            t.insert(maskText(mask), QStringLiteral("/") + QString::number(n));
        }
        return t;
    }();
    return table;
}

std::optional<QString> Tools::convertBitmask(const QString &netmask)
{
    const auto it = netmaskTable().constFind(netmask.trimmed());
    if (it == netmaskTable().constEnd())
        return std::nullopt;
    return *it;
}

QString Tools::maskText(quint32 mask)
{
    // The fixed width matters for lookups, since the table's keys are compared as text: 0 becomes
    // "0x00000000".
    return QStringLiteral("0x%1").arg(mask, 8, 16, QLatin1Char('0'));
}

QString Tools::padHardwareAddress(const QString &address)
{
    if (!address.contains(QLatin1Char(':')))
        return address;
    QStringList pieces = address.split(QLatin1Char(':'));
    for (QString &piece : pieces) {
        if (piece.size() == 1)
            piece.prepend(QLatin1Char('0'));
    }
    return pieces.join(QLatin1Char(':'));
}

bool Tools::keepsHost(const IPHost &host)
{
    return !host.name.contains(QStringLiteral("ff:ff:ff:ff:ff:ff"), Qt::CaseInsensitive)
        && !host.ip.startsWith(QStringLiteral("169.")) && !host.ip.endsWith(QStringLiteral(".0"))
        && !host.ip.endsWith(QStringLiteral(".255"));
}

QList<IPHost> Tools::parseArpTable(const QString &text, const QString &device)
{
    // IP address  HW type  Flags  HW address  Mask  Device
    QList<IPHost> hosts;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Starts at 1 because the first line holds the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Also drops the empty piece after the final newline.
        if (f.size() < 6)
            continue;
        bool ok = false;
        const uint flags = f[2].toUInt(&ok, 16);
        if (!ok || flags == 0) // incomplete: nobody answered
            continue;
        if (!device.isEmpty() && f[5] != device)
            continue;
        IPHost host{f[0], padHardwareAddress(f[3].toLower())};
        if (keepsHost(host))
            hosts.append(host);
    }
    return hosts;
}

QString Tools::decTohex(quint64 number)
{
    return QString::number(number, 16).toUpper();
}

quint64 Tools::hexTodec(const QString &number)
{
    QStringView digits(number);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    // Malformed or overflowing digits give 0, which callers cannot tell from a real zero.
    return ok ? value : 0;
}

quint64 Tools::addressValue(const QString &address)
{
    QString hex = QStringLiteral("0x");
    for (const QString &piece : address.split(QLatin1Char('.'))) {
        bool ok = false;
        const quint64 value = piece.toULongLong(&ok, 10);
        QString code = decTohex(ok ? value : 0);
        if (code.size() == 1)
            code.prepend(QLatin1Char('0'));
        hex += code;
    }
    return hexTodec(hex);
}

QStringList Tools::sameNetworkSegment(const QList<IPHost> &hosts, const std::optional<QString> &ownAddress,
                                      const QString &maskText)
{
    const quint64 mask = hexTodec(maskText);
    // Without an own address the network is 0, so hosts match just where their masked value is 0;
    // with mask 0 all of them do.
    const quint64 network = ownAddress ? (addressValue(*ownAddress) & mask) : 0;
    QSet<QString> found;
    for (const IPHost &host : hosts) {
        if ((addressValue(host.ip) & mask) == network)
            found.insert(host.ip);
    }
    if (ownAddress)
        found.remove(*ownAddress);
    QStringList result(found.begin(), found.end());
    result.sort();
    return result;
}
