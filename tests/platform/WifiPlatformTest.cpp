/*
 * Checks the two sources of Wi-Fi facts: WifiHostFiles, which reads /proc and /sys under a root
 * the test chooses, and WifiNetworkManager, which talks D-Bus. The pure mappings (security,
 * channel, signal, key management) are run as tables without a bus. The rest go through a fixture
 * that starts a private bus daemon, connects to it, and on request starts a mocked NetworkManager
 * there. Order matters: the bus comes first, then startTemplate(), then Python snippets that fill
 * the mock with devices and access points, and last the WifiNetworkManager that is asked about
 * them.
 */
#include "platform/WifiHostFiles.h"
#include "platform/WifiNetworkManager.h"
#include "support/PrivateDbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes one fixture file below the temporary root. The path starts with a slash because it is
// simply appended to the root. An ASSERT returns from this helper alone, so after a failed open
// the calling test is marked failed but still runs on.
void put(const QTemporaryDir &root, const QString &path, const QByteArray &bytes)
{
    const QString full = root.path() + path;
    // QFile creates the file but not its directories, so without this the open below fails for a
    // path such as /proc/net/wireless.
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(WifiHostFiles, KernelFilesRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The third number column is the level. wlan0 has it as a signed dBm value; wlan1 has the same
    // level as an unsigned byte, 200 - 256 = -56. eth0 has no row, so it must yield no level.
    put(root, QStringLiteral("/proc/net/wireless"),
        "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
        " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
        "wlan0: 0000   54.  -56.  -256        0      0      0      0      0        0\n"
        "wlan1: 0000   40.  200.  -256        0      0      0      0      0        0\n");
    put(root, QStringLiteral("/sys/class/net/wlan0/address"), "AA:bb:cc:0d:0e:0f\n");
    put(root, QStringLiteral("/sys/class/net/wlan1/address"), "garbage\n");
    put(root, QStringLiteral("/proc/net/route"),
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    put(root, QStringLiteral("/proc/net/arp"), "IP address HW type Flags HW address Mask Device\n");

    const WifiHostFiles files(root.path());
    EXPECT_EQ(files.signalLevel(QStringLiteral("wlan0")), -56);
    EXPECT_EQ(files.signalLevel(QStringLiteral("wlan1")), -56); // unsigned byte form
    EXPECT_FALSE(files.signalLevel(QStringLiteral("eth0")));
    // The address is expected in lower case without the newline, though the file has "AA" and a
    // line end. Text that is no hardware address, as for wlan1, gives nothing.
    EXPECT_EQ(files.hardwareAddress(QStringLiteral("wlan0")), QStringLiteral("aa:bb:cc:0d:0e:0f"));
    EXPECT_FALSE(files.hardwareAddress(QStringLiteral("wlan1")));
    EXPECT_FALSE(files.hardwareAddress(QStringLiteral("../../../etc")));
    EXPECT_EQ(files.gateway(QStringLiteral("wlan0")), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(files.gateway(QStringLiteral("eth0")), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(files.gateway(QStringLiteral("wlan1")));
    EXPECT_TRUE(files.neighbourTable().startsWith(QStringLiteral("IP address")));
}

TEST(WifiHostFiles, MissingFilesGiveNothing)
{
    QTemporaryDir root;
    // Nothing was written below this root, so a file that cannot be opened has to end as an empty
    // optional or an empty table.
    const WifiHostFiles files(root.path());
    EXPECT_FALSE(files.signalLevel(QStringLiteral("wlan0")));
    EXPECT_FALSE(files.hardwareAddress(QStringLiteral("wlan0")));
    EXPECT_FALSE(files.gateway(QStringLiteral("wlan0")));
    EXPECT_TRUE(files.neighbourTable().isEmpty());
}

TEST(WifiHostFiles, LoopbackHasOnlyItsIPv4Address)
{
    // This one asks the running host and not a fixture root, so it needs a loopback interface that
    // is up with its usual address. The mask is compared in host byte order: 0xff000000 is
    // 255.0.0.0.
    const auto lo = WifiHostFiles().ipv4(QStringLiteral("lo"));
    ASSERT_TRUE(lo);
    EXPECT_EQ(lo->address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lo->mask, 0xff000000u);
    EXPECT_FALSE(WifiHostFiles().ipv4(QStringLiteral("no-such-if0")));
}

TEST(WifiNetworkManagerFlags, SecurityAndChannel)
{
    struct Case {
        uint flags, wpa, rsn;
        QSet<WifiSecurity> want;
    };
    // The privacy bit means WEP while both masks are zero; as soon as rsn has a key bit, that
    // decides. 0x188 is the PSK bit 0x100 plus the CCMP cipher bits 0x80 and 0x08. PSK in both
    // masks adds the mixed kind to the two single ones. SAE (0x400) is reported as WPA2Personal
    // here, while keyManagementOf() keeps it apart.
    const Case cases[] = {
        {0, 0, 0, {WifiSecurity::None}},
        {1, 0, 0, {WifiSecurity::WEP}},
        {1, 0, 0x188, {WifiSecurity::WPA2Personal}},
        {1, 0x108, 0x188, {WifiSecurity::WPAPersonal, WifiSecurity::WPA2Personal, WifiSecurity::WPAPersonalMixed}},
        {1, 0, 0x200, {WifiSecurity::WPA2Enterprise}},
        {1, 0, 0x400, {WifiSecurity::WPA2Personal}},
    };
    // The mask is printed in decimal on failure, so 0x188 shows up as 392.
    for (const Case &c : cases)
        EXPECT_EQ(WifiNetworkManager::securityOf(c.flags, c.wpa, c.rsn), c.want) << c.rsn;
    // In the 2.4 GHz band the channel is (MHz - 2407) / 5, so 2412 gives 1; in the 5 GHz band it
    // is (MHz - 5000) / 5, so 5180 gives 36. 2484 lies off that grid (77 / 5 is not whole) and
    // needs its own case for channel 14. Frequency 0 has no channel at all.
    const auto c1 = WifiNetworkManager::channelOf(2412, 20);
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->channelNumber, 1);
    EXPECT_EQ(c1->channelBand, WifiChannelBand::Band2GHz);
    EXPECT_EQ(c1->channelWidth, WifiChannelWidth::Width20MHz);
    const auto c36 = WifiNetworkManager::channelOf(5180, 0);
    ASSERT_TRUE(c36);
    EXPECT_EQ(c36->channelNumber, 36);
    EXPECT_EQ(c36->channelBand, WifiChannelBand::Band5GHz);
    EXPECT_EQ(WifiNetworkManager::channelOf(2484, 0)->channelNumber, 14);
    EXPECT_FALSE(WifiNetworkManager::channelOf(0, 0));
}

// Wi-Fi 6E: channel = (MHz - 5950) / 5 from 5955 to 7115, and channel 2 at 5935.
TEST(WifiNetworkManagerFlags, SixGigahertzChannels)
{
    struct Case {
        uint mhz;
        std::optional<qint64> channel;
        WifiChannelBand band;
    };
    // The rows sit on the edges of the bands. 7115 gives (7115 - 5950) / 5 = 233 and 7120 is one
    // step too far. 5935 would come out as -3 by the formula, hence its own case, and 5885 still
    // belongs to 5 GHz as (5885 - 5000) / 5 = 177. 5930 falls between the bands.
    const Case cases[] = {
        {5955, 1, WifiChannelBand::Band6GHz},           {6115, 33, WifiChannelBand::Band6GHz},
        {7115, 233, WifiChannelBand::Band6GHz},         {5935, 2, WifiChannelBand::Band6GHz},
        {5885, 177, WifiChannelBand::Band5GHz},         {5930, std::nullopt, WifiChannelBand::Unknown},
        {7120, std::nullopt, WifiChannelBand::Unknown},
    };
    for (const Case &c : cases) {
        const auto channel = WifiNetworkManager::channelOf(c.mhz, 160);
        // Presence is compared first and ends the test on a mismatch, so both optionals can be
        // dereferenced below once the empty rows are skipped.
        ASSERT_EQ(channel.has_value(), c.channel.has_value()) << c.mhz;
        if (!channel)
            continue;
        EXPECT_EQ(channel->channelNumber, *c.channel) << c.mhz;
        EXPECT_EQ(channel->channelBand, c.band) << c.mhz;
        EXPECT_EQ(channel->channelWidth, WifiChannelWidth::Width160MHz) << c.mhz;
    }
}

// NetworkManager's own mapping (nm_wifi_utils_level_to_quality) read back:
// -100 dBm is 0 %, -40 dBm and above 100 %, a straight line between.
TEST(WifiNetworkManagerFlags, SignalPercentBackToDbm)
{
    // The line is -100 + 0.6 * percent, rounded to whole dBm: 78 gives -53.2 and so -53, 1 gives
    // -99.4 and so -99. Percentages outside 0 to 100 are held at the ends, so 120 reads as -40 and
    // -5 as -100.
    const std::pair<int, qint64> cases[] = {{100, -40}, {0, -100},  {50, -70}, {78, -53},
                                            {1, -99},   {120, -40}, {-5, -100}};
    for (const auto &[percent, dbm] : cases)
        EXPECT_EQ(WifiNetworkManager::dbmOf(percent), dbm) << percent;
}

// The access point's flags decide what joining sends: Flags PRIVACY alone
// is WEP; RSN/WPA key bits PSK 0x100, 802.1X 0x200, SAE 0x400, OWE 0x800,
// OWE transition 0x1000 (the open half), Suite-B 802.1X 0x2000.
TEST(WifiNetworkManagerFlags, KeyManagementFromTheAccessPointsFlags)
{
    struct Case {
        const char *name;
        uint flags, wpa, rsn;
        WifiKeyManagement want;
    };
    // Where several key bits are set, the choice matters. 0x588 has both PSK and SAE and is joined
    // with PSK; 0x488 has SAE without PSK and needs SAE. Plain 802.1X and Suite-B both end as
    // Enterprise. The last row has a mask with no known key bit: it must become Unknown and not
    // fall back to WEP, although the privacy flag is set.
    const Case cases[] = {
        {"open", 0, 0, 0, WifiKeyManagement::Open},
        {"wep", 1, 0, 0, WifiKeyManagement::WEP},
        {"wpa2", 1, 0, 0x188, WifiKeyManagement::PSK},
        {"wpa1", 1, 0x108, 0, WifiKeyManagement::PSK},
        {"wpa3-only", 1, 0, 0x488, WifiKeyManagement::SAE},
        {"wpa2-wpa3-transition", 1, 0, 0x588, WifiKeyManagement::PSK},
        {"enterprise", 1, 0, 0x288, WifiKeyManagement::Enterprise},
        {"suite-b", 1, 0, 0x2088, WifiKeyManagement::Enterprise},
        {"owe", 1, 0, 0x888, WifiKeyManagement::OWE},
        {"owe-transition-open-half", 0, 0, 0x1000, WifiKeyManagement::Open},
        {"unknown-key-bits", 1, 0, 0x4000, WifiKeyManagement::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WifiNetworkManager::keyManagementOf(c.flags, c.wpa, c.rsn), c.want) << c.name;
}

// A private bus standing in for the system bus, with NetworkManager mocked
// by python-dbusmock's template and set up by a Python snippet.
class MockedNetworkManager : public ::testing::Test
{
protected:
    // GoogleTest runs TearDown() even when this skips or fails, so TearDown() has to cope with a
    // daemon, mock or connection that never came up.
    void SetUp() override
    {
        m_address = testsupport::startPrivateDbus(m_daemon);
        if (m_address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // QtDBus keeps connections by name for the whole process, and connectToBus() with a name
        // in use hands back the old connection. A fresh name per test keeps one test from talking
        // to the bus of another.
        m_name = QUuid::createUuid().toString();
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
        ASSERT_TRUE(m_bus->isConnected());
    }
    void TearDown() override
    {
        // The users of the bus go before the bus itself: first the mock, then the connection, last
        // the daemon. m_bus is reset before disconnectFromBus() because a live QDBusConnection
        // object would keep the connection open.
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            m_mock.waitForFinished(3000);
        }
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    // Points the system bus at the private daemon for child processes. Without it the Python side
    // would connect to the host's real system bus, and the snippets would miss the mock.
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        return e;
    }
    // Returns true once the mock owns NetworkManager's bus name. A started process is not enough,
    // since Python still has to load and claim the name, so the bus is asked every 50 ms for up to
    // 15 seconds. On false the process may still be running; TearDown() stops it.
    bool startTemplate()
    {
        m_mock.setProcessEnvironment(env());
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The mock logs every call on its standard output: unread, a full
        // pipe would stop it in the middle of a test.
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("networkmanager")});
        if (!m_mock.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (m_bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Runs a snippet with bus and nm ready for use, and succeeds only if Python ends normally with
    // exit code 0 in time; an uncaught Python exception therefore counts as failure. The snippet
    // is appended to the prelude as it is, so its first line must not be indented.
    bool runPython(const QString &code)
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString prelude =
            QStringLiteral("import dbus\n"
                           "bus = dbus.SystemBus()\n"
                           "nm = dbus.Interface(bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop'), "
                           "'org.freedesktop.DBus.Mock')\n");
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude + code});
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // What a Python snippet prints; empty when it fails.
    QString pythonOutput(const QString &code)
    {
        QProcess p;
        p.setProcessEnvironment(env());
        // Errors still reach the test's own output, but standard output is left unforwarded
        // because it is the return value. The object here is NetworkManager's own, whose log of
        // received calls is read, not the /org/freedesktop one through which runPython() adds
        // devices.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString prelude = QStringLiteral("import dbus, json\n"
                                               "bus = dbus.SystemBus()\n"
                                               "nmm = dbus.Interface(bus.get_object('org.freedesktop.NetworkManager', "
                                               "'/org/freedesktop/NetworkManager'), 'org.freedesktop.DBus.Mock')\n");
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), prelude + code});
        if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QProcess m_daemon;
    QProcess m_mock;
    QString m_address;
    // Kept apart from m_bus because TearDown() needs the name after the connection object is gone.
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
};

TEST_F(MockedNetworkManager, NoNetworkManagerMeansNoInterface)
{
    // The private bus is up but startTemplate() was not called, so nobody owns NetworkManager's
    // name and each query has to come back empty or false.
    WifiNetworkManager nm(*m_bus);
    EXPECT_FALSE(nm.serviceAvailable());
    EXPECT_TRUE(nm.interfaceNames().isEmpty());
    EXPECT_FALSE(nm.interfaceState(QStringLiteral("wlan0")));
    EXPECT_FALSE(nm.scan(QStringLiteral("wlan0")));
}

TEST_F(MockedNetworkManager, WiredOnlyMeansNoInterface)
{
    ASSERT_TRUE(startTemplate());
    ASSERT_TRUE(runPython(QStringLiteral("nm.AddEthernetDevice('eth', 'eth0', 100)\n")));
    WifiNetworkManager nm(*m_bus);
    // The service answers; it has no Wi-Fi.
    EXPECT_TRUE(nm.serviceAvailable());
    EXPECT_TRUE(nm.interfaceNames().isEmpty());
}

TEST_F(MockedNetworkManager, InterfaceScanJoinAndSecret)
{
    ASSERT_TRUE(startTemplate());
    // Home gets strength 78 on 5180 MHz with PSK, Cafe strength 40 on 2412 MHz and no security.
    // The saved connection has an SSID and a password full of shell characters, to show that both
    // pass through unchanged. GetSecrets answers under whatever setting name it is asked for.
    ASSERT_TRUE(runPython(QStringLiteral(
        "dev = nm.AddWiFiDevice('wifi0', 'wlan0', 100)\n"
        "nm.AddAccessPoint(dev, 'ap1', 'Home', '00:1B:63:0A:04:5F', 2, 5180, 54000, 78, 0x100)\n"
        "nm.AddAccessPoint(dev, 'ap2', 'Cafe', 'AA:BB:CC:DD:EE:FF', 2, 2412, 54000, 40, 0)\n"
        "s = bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop/NetworkManager/Settings')\n"
        "m = dbus.Interface(s, 'org.freedesktop.DBus.Mock')\n"
        "path = '/org/freedesktop/NetworkManager/Settings/saved1'\n"
        "m.AddObject(path, 'org.freedesktop.NetworkManager.Settings.Connection', {}, [\n"
        "  ('GetSettings', '', 'a{sa{sv}}', \"ret = {'802-11-wireless': {'ssid': dbus.ByteArray(b'Home; rm -rf "
        "x')}}\"),\n"
        "  ('GetSecrets', 's', 'a{sa{sv}}', \"ret = {args[0]: {'psk': 'pa ss$(x)'}}\")])\n"
        "m.UpdateProperties('org.freedesktop.NetworkManager.Settings', "
        "{'Connections': dbus.Array([dbus.ObjectPath(path)], signature='o')})\n")));

    WifiNetworkManager nm(*m_bus);
    ASSERT_EQ(nm.interfaceNames(), QStringList{QStringLiteral("wlan0")});
    const auto state = nm.interfaceState(QStringLiteral("wlan0"));
    ASSERT_TRUE(state);
    // The snippet sets neither the hardware address nor the rate; they are the template's
    // defaults. NetworkManager states bit rates in kbit/s, so 5.4 stands for 5400.
    EXPECT_EQ(state->hardwareAddress, QStringLiteral("11:22:33:44:55:66"));
    EXPECT_TRUE(state->serviceActive);
    EXPECT_EQ(state->interfaceMode, WifiInterfaceMode::Station);
    EXPECT_DOUBLE_EQ(state->transmitRate, 5.4);
    EXPECT_EQ(state->cachedScanResults.size(), 2);

    const auto networks = nm.scan(QStringLiteral("wlan0"));
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->size(), 2);
    // A reference into networks, which therefore has to live until the last associate() below.
    // Home is expected first; it was added first and is also the stronger one.
    const WifiNetwork &home = networks->first();
    EXPECT_EQ(home.ssid, QStringLiteral("Home"));
    EXPECT_EQ(home.bssid, QStringLiteral("00:1b:63:0a:04:5f"));
    EXPECT_EQ(home.rssiValue, -53); // 78 %
    EXPECT_EQ(home.wlanChannel->channelNumber, 36);
    EXPECT_TRUE(home.security.contains(WifiSecurity::WPA2Personal));
    EXPECT_EQ(networks->at(1).security, QSet<WifiSecurity>{WifiSecurity::None});

    nm.setJoinTimeLimit(5000);
    EXPECT_TRUE(nm.associate(QStringLiteral("wlan0"), home, QStringLiteral("secret")));
    EXPECT_FALSE(nm.associate(QStringLiteral("wlan9"), home, QStringLiteral("secret")));

    // The secret comes later, through the event loop; the SSID is data only.
    std::optional<std::optional<QString>> got;
    nm.savedSecret(QStringLiteral("Home; rm -rf x"), [&got](std::optional<QString> s) { got = s; });
    const QDeadlineTimer deadline(10000);
    while (!got && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, QStringLiteral("pa ss$(x)"));

    std::optional<std::optional<QString>> none;
    nm.savedSecret(QStringLiteral("Unknown"), [&none](std::optional<QString> s) { none = s; });
    const QDeadlineTimer noneDeadline(10000);
    while (!none && !noneDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// Joining sends the key management the access point asks for, and a kind
// that cannot be joined here is not sent at all.
TEST_F(MockedNetworkManager, JoiningSendsTheAccessPointsKeyManagement)
{
    ASSERT_TRUE(startTemplate());
    struct Case {
        const char *ap;
        uint flags, wpa, rsn;
        // The security part expected in the join request: nullptr when the join must be refused
        // and nothing sent, "" when it is sent without a security part.
        const char *sent;
        const char *password;
    };
    // Lobby is open, so its password must not turn up in the request. Attic is WEP, which
    // NetworkManager calls key management "none" with the key in wep-key0. Campus is Enterprise,
    // the kind that is refused.
    const QList<Case> cases{
        {"Airport", 1, 0, 0x888, "owe", ""},
        {"Lobby", 0, 0, 0, "", "ignored"},
        {"Attic", 1, 0, 0, "none/wep-key0=abcde/wep-key-type=1", "abcde"},
        {"Home", 1, 0, 0x188, "wpa-psk/psk=secret", "secret"},
        {"Studio", 1, 0, 0x488, "sae/psk=secret", "secret"},
        {"Mixed", 1, 0, 0x588, "wpa-psk/psk=secret", "secret"},
        {"Campus", 1, 0, 0x288, nullptr, "secret"},
    };
    QString setup = QStringLiteral("dev = nm.AddWiFiDevice('wifi0', 'wlan0', 100)\n"
                                   "ap = None\n");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // The row index serves as object name and as last digit of the hardware address, since
        // arg() replaces all places of the same number. That holds for indices 0 to 9; 10 would
        // make the address too long. The access point is added with security 0, then its three
        // flag properties are overwritten with the row's exact values.
        setup +=
            QStringLiteral("p = nm.AddAccessPoint(dev, 'ap%1', '%2', '00:00:00:00:00:0%1', 2, 5180, 54000, 70, 0)\n"
                           "dbus.Interface(bus.get_object('org.freedesktop.NetworkManager', p), "
                           "'org.freedesktop.DBus.Mock').UpdateProperties("
                           "'org.freedesktop.NetworkManager.AccessPoint', {'Flags': dbus.UInt32(%3), "
                           "'WpaFlags': dbus.UInt32(%4), 'RsnFlags': dbus.UInt32(%5)})\n")
                .arg(i)
                .arg(QLatin1String(c.ap))
                .arg(c.flags)
                .arg(c.wpa)
                .arg(c.rsn);
    }
    ASSERT_TRUE(runPython(setup));

    WifiNetworkManager nm(*m_bus);
    nm.setJoinTimeLimit(5000);
    const auto networks = nm.scan(QStringLiteral("wlan0"));
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->size(), cases.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ap);
        // Found by SSID, so the order of the scan results does not matter here. The SSIDs in the
        // table must stay unique.
        const WifiNetwork *network = nullptr;
        for (const WifiNetwork &n : *networks)
            if (n.ssid == QLatin1String(c.ap))
                network = &n;
        ASSERT_TRUE(network);
        // All rows are added with strength 70: -100 + 0.6 * 70 = -58.
        EXPECT_EQ(network->rssiValue, -58);
        EXPECT_EQ(nm.associate(QStringLiteral("wlan0"), *network, QString::fromUtf8(c.password)), c.sent != nullptr);
        // The security part of the last join NetworkManager was sent, as
        // "key-mgmt/key=value/..."; "" for none, "-" when nothing was sent.
        const QString sent = pythonOutput(
            QStringLiteral(
                "calls = nmm.GetMethodCalls('AddAndActivateConnection')\n"
                "s = [c for c in calls if bytes(c[1][0]['802-11-wireless']['ssid']) == b'%1']\n"
                "if not s: print('-')\n"
                "else:\n"
                "  sec = s[-1][1][0].get('802-11-wireless-security', {})\n"
                "  parts = [str(sec['key-mgmt'])] if 'key-mgmt' in sec else []\n"
                "  parts += ['%s=%s' % (k, sec[k]) for k in ('psk', 'wep-key0', 'wep-key-type') if k in sec]\n"
                "  print('/'.join(parts) + '|')\n")
                .arg(QLatin1String(c.ap)));
        // The closing "|" tells a join without security, which prints "|", from the empty string
        // pythonOutput() returns when the snippet itself failed.
        EXPECT_EQ(sent, c.sent ? QString::fromUtf8(c.sent) + QLatin1Char('|') : QStringLiteral("-"));
    }
}

} // namespace
