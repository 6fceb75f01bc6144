/*
 * Checks the conversions and filters behind a local network scan: mask text to prefix length,
 * numbers to hex and back, the kernel's ARP table to a host list, and a host list to the addresses
 * in the machine's own network. The tests feed fixed text to static Tools functions, so they need
 * no network. sameNetworkSegment takes the same IPHost rows that parseArpTable returns, where ip
 * holds the address and name the hardware address.
 */
#include "engines/wifi/LanTools.h"

#include <gtest/gtest.h>

namespace {

TEST(LanTools, NetmaskTable)
{
    // One entry for each prefix length from /0 to /32, hence 33.
    EXPECT_EQ(Tools::netmaskTable().size(), 33);
    const std::pair<const char *, const char *> rows[] = {
        {"0x00000000", "/0"},  {"0x80000000", "/1"},  {"0xff000000", "/8"},  {"0xfffff000", "/20"},
        {"0xffffff00", "/24"}, {"0xfffffffe", "/31"}, {"0xffffffff", "/32"}, {" 0xffffff00\n", "/24"},
    };
    for (const auto &[key, value] : rows)
        EXPECT_EQ(Tools::convertBitmask(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
    // 0xff00ff00 has a gap in its one bits, so no prefix length fits it. Upper-case digits, the
    // dotted form and empty text give no value either.
    for (const char *bad : {"0xff00ff00", "0xFFFFFF00", "255.255.255.0", ""})
        EXPECT_FALSE(Tools::convertBitmask(QString::fromUtf8(bad))) << bad;
}

TEST(LanTools, HexConversions)
{
    const std::pair<quint64, const char *> dec[] = {{0, "0"}, {10, "A"}, {255, "FF"}, {0xC0A80117, "C0A80117"}};
    for (const auto &[n, text] : dec)
        EXPECT_EQ(Tools::decTohex(n), QString::fromUtf8(text));
    // Zero is also the answer for text without valid digits, so a caller cannot tell a real 0 from
    // "zz".
    const std::pair<const char *, quint64> hex[] = {
        {"", 0}, {"0x", 0}, {"0xffffff00", 0xffffff00}, {"0XFFFFFF00", 0xffffff00}, {"aB", 0xab}, {"zz", 0}};
    for (const auto &[text, n] : hex)
        EXPECT_EQ(Tools::hexTodec(QString::fromUtf8(text)), n) << text;
    EXPECT_EQ(Tools::addressValue(QStringLiteral("192.168.1.23")), 0xC0A80117u);
    EXPECT_EQ(Tools::addressValue(QStringLiteral("fe80::1")), 0u);
}

TEST(LanTools, ArpTableParsedAndFiltered)
{
    const QString table =
        QStringLiteral("IP address       HW type     Flags       HW address            Mask     Device\n"
                       "192.168.1.1      0x1         0x2         00:11:22:33:44:55     *        wlan0\n"
                       "192.168.1.40     0x1         0x2         0:1b:63:a:4:5f        *        wlan0\n"
                       "192.168.1.41     0x1         0x0         00:00:00:00:00:00     *        wlan0\n"
                       "192.168.1.255    0x1         0x2         ff:ff:ff:ff:ff:ff     *        wlan0\n"
                       "192.168.1.77     0x1         0x2         FF:FF:FF:FF:FF:FF     *        wlan0\n"
                       "169.254.3.4      0x1         0x2         00:11:22:33:44:66     *        wlan0\n"
                       "192.168.1.0      0x1         0x2         00:11:22:33:44:67     *        wlan0\n"
                       "192.168.1.100    0x1         0x2         00:11:22:33:44:68     *        wlan0\n"
                       "10.0.0.2         0x1         0x2         00:11:22:33:44:69     *        eth0\n"
                       "short line\n");
    const QList<IPHost> all = Tools::parseArpTable(table);
    QStringList ips;
    for (const IPHost &h : all)
        ips.append(h.ip);
    EXPECT_EQ(ips, QStringList({"192.168.1.1", "192.168.1.40", "192.168.1.100", "10.0.0.2"}));
    // One-digit octets are padded: 0:1b:63:a:4:5f becomes 00:1b:63:0a:04:5f.
    EXPECT_EQ(all[1].name, QStringLiteral("00:1b:63:0a:04:5f"));
    EXPECT_EQ(Tools::parseArpTable(table, QStringLiteral("eth0")).size(), 1);
    EXPECT_TRUE(Tools::parseArpTable(QString()).isEmpty());
}

TEST(LanTools, SameNetworkSegment)
{
    const auto hosts = [](QStringList ips) {
        QList<IPHost> list;
        for (const QString &ip : ips)
            list.append({ip, QStringLiteral("00:11:22:33:44:55")});
        return list;
    };
    struct Case {
        QStringList hosts;
        std::optional<QString> own;
        QString mask;
        QStringList want;
    };
    const Case cases[] = {
        {{"192.168.1.1", "192.168.1.40", "192.168.2.5", "224.0.0.251", "192.168.1.1", "192.168.1.23"},
         QStringLiteral("192.168.1.23"),
         QStringLiteral("0xffffff00"),
         {"192.168.1.1", "192.168.1.40"}},
        // No mask: every host passes.
        {{"10.1.1.1", "192.168.1.1"}, QStringLiteral("192.168.1.23"), QString(), {"10.1.1.1", "192.168.1.1"}},
        // Own address unread: only hosts whose network is 0.
        {{"192.168.1.1"}, std::nullopt, QStringLiteral("0xffffff00"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tools::sameNetworkSegment(hosts(c.hosts), c.own, c.mask), c.want);
}

} // namespace
