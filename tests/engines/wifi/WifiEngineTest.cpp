/*
 * Runs WiFiInfo and WIFIService against a fake Wi-Fi backend, fake kernel files and a store in a
 * temporary directory. A test fills the fake's states, scans, join answers or secrets, calls the
 * static service functions, and then checks the returned values, the joins the fake recorded, or
 * the store read back from disk. The sources, sealing costs and store locations are process-wide
 * settings, so the fixture sets them before each test. Rows are shared pointers, and several tests
 * depend on whether two lists hold the same row or a copy.
 */
#include "FakeWifi.h"

#include "engines/crypto/PasswordContainer.h"
#include "engines/wifi/WIFIService.h"
#include "engines/wifi/WiFiInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds the fakes and the temporary root for one test. The defaults it installs outlive the
// object, which is why TearDown has to undo them.
class WifiEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_backend = std::make_shared<FakeWifiBackend>();
        // Kernel paths are looked up below the sys directory of the temporary root, the same place
        // put() writes to.
        m_files = std::make_shared<FakeHostFiles>(m_root.path() + QStringLiteral("/sys"));
        WiFiInfo::setDefaultSources(m_backend, m_files);
        PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
        // The template is a property list with an empty WIFI array, from which createWIFIPlist
        // starts the store.
        const QString templ = m_root.path() + QStringLiteral("/WIFI.plist");
        QFile t(templ);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist "
                "version=\"1.0\"><dict><key>WIFI</key><array/></dict></plist>");
        // Closing flushes the text, so a later copy of the template is complete.
        t.close();
        WIFIService::setLocations(m_root.path() + QStringLiteral("/app"), templ);
    }
    void TearDown() override
    {
        // Null sources bring back the real backend and the real kernel files.
        WiFiInfo::setDefaultSources(nullptr, nullptr);
        PasswordContainer::setDefaultCostsForTesting(std::nullopt);
    }
    void put(const QString &path, const QByteArray &bytes)
    {
        const QString full = m_root.path() + QStringLiteral("/sys") + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // createWIFIPlist leaves a plain copy at wifiInfoPath, and encryptPlist then replaces it with
    // the sealed form. Tests that read or change the store call this first.
    void makeStore()
    {
        ASSERT_TRUE(WIFIService::createWIFIPlist().first);
        QFile plain(WIFIService::wifiInfoPath());
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        ASSERT_TRUE(WIFIService::encryptPlist(plain.readAll()).first);
    }

    // The directory is deleted with this member; being declared first, it outlives the fakes that
    // refer to paths inside it.
    QTemporaryDir m_root;
    std::shared_ptr<FakeWifiBackend> m_backend;
    std::shared_ptr<FakeHostFiles> m_files;
};

TEST_F(WifiEngine, NoWifiInterfaceSaysSoAndGivesNothing)
{
    // The fake starts without any interface, so the accessors have nothing to answer from.
    const WiFiInfo info;
    EXPECT_EQ(info.status(), QStringLiteral("no Wi-Fi interface"));
    EXPECT_TRUE(info.interfaces.isEmpty());
    EXPECT_FALSE(info.ipAddress());
    EXPECT_FALSE(info.gateWay());
    EXPECT_FALSE(info.subway());
    EXPECT_FALSE(info.macAddress());
    EXPECT_FALSE(info.signal());
    EXPECT_FALSE(info.activityNetwork());
    EXPECT_FALSE(WiFiInfo::getWIFIName());
    EXPECT_TRUE(WiFiInfo::getWIFIEN().isEmpty());
    EXPECT_EQ(info.description(), QStringLiteral("[]"));
    EXPECT_FALSE(WIFIService::joinWIFI(QStringLiteral("Home"), QStringLiteral("pw")));
}

TEST_F(WifiEngine, ThisMachineAnswersPlainly)
{
    // The real backend and kernel files: on a machine without Wi-Fi or
    // without NetworkManager the answer is the plain one, never stale data.
    WiFiInfo::setDefaultSources(nullptr, nullptr);
    const WiFiInfo info;
    // With a Wi-Fi interface the values depend on the machine, so there is nothing fixed to
    // compare.
    if (!info.interfaces.isEmpty())
        GTEST_SKIP() << "this machine has a Wi-Fi interface";
    EXPECT_EQ(info.status(), WiFiInfo::noInterfaceText());
    EXPECT_FALSE(info.ipAddress());
    EXPECT_FALSE(info.signal());
}

TEST_F(WifiEngine, InterfaceValuesFromTheWifiInterface)
{
    // With two connected interfaces, the name and the address values come from the first one,
    // wlan0, while getWIFIEN gives the last one, wlan1.
    m_backend->states = {FakeWifiBackend::station(QStringLiteral("wlan0"), QStringLiteral("Home")),
                         FakeWifiBackend::station(QStringLiteral("wlan1"), QStringLiteral("Other"))};
    m_files->address = WifiHostFiles::Ipv4{QStringLiteral("192.168.1.23"), 0xffffff00};
    // Two header lines come before the data. The signal is the -57. column, given without its
    // trailing dot.
    put(QStringLiteral("/proc/net/wireless"), "h1\nh2\nwlan0: 0000 54. -57. -256 0 0 0 0 0 0\n");
    put(QStringLiteral("/sys/class/net/wlan0/address"), "aa:bb:cc:dd:ee:ff\n");
    // The kernel writes route addresses as hex in the machine's byte order, here little-endian:
    // 0101A8C0 read from its last byte is C0 A8 01 01, or 192.168.1.1. Destination 00000000 marks
    // the default route.
    put(QStringLiteral("/proc/net/route"),
        "Iface Destination Gateway Flags RefCnt Use Metric Mask\n"
        "wlan0 00000000 0101A8C0 0003 0 0 600 00000000\n");
    const WiFiInfo info;
    EXPECT_TRUE(info.status().isEmpty());
    EXPECT_EQ(info.ipAddress(), QStringLiteral("192.168.1.23"));
    // The numeric mask 0xffffff00 is turned into dotted text.
    EXPECT_EQ(info.subway(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(info.gateWay(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(info.macAddress(), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    EXPECT_EQ(info.signal(), QStringLiteral("-57"));
    EXPECT_EQ(WiFiInfo::getWIFIName(), QStringLiteral("Home"));
    EXPECT_EQ(WiFiInfo::getWIFIEN(), QStringLiteral("wlan1"));
    EXPECT_TRUE(info.description().startsWith(QStringLiteral("[interface: wlan0\n  ssid: Home\n")));

    // No IPv4 address on the interface (IPv6 only): no address, not an IPv6 one.
    m_files->address.reset();
    EXPECT_FALSE(WiFiInfo().ipAddress());
    // On no network: no name.
    m_backend->states.first().ssid.reset();
    EXPECT_FALSE(WiFiInfo::getWIFIName());
}

TEST_F(WifiEngine, JoinFailsWhenNoInterfaceSeesTheNetwork)
{
    m_backend->states = {FakeWifiBackend::station(QStringLiteral("wlan0"), QString())};
    // Two access points share the name Home, as in a network with several stations; the last one
    // supplies the reported address.
    m_backend->scans[QStringLiteral("wlan0")] = {FakeWifiBackend::network("Home", "aa:aa:aa:aa:aa:01"),
                                                 FakeWifiBackend::network("Home", "aa:aa:aa:aa:aa:02"),
                                                 FakeWifiBackend::network("Bad", "aa:aa:aa:aa:aa:03")};
    m_backend->joinAnswers[QStringLiteral("Bad")] = false;
    // passed is the password the backend must receive; null means the backend must not be asked at
    // all.
    struct Case {
        const char *ssid;
        const char *password;
        bool joined;
        const char *passed;
    };
    // Exactly one trailing newline is removed, as a tool's output would carry: "two\n\n" becomes
    // "two\n". The trailing space in "typed pass " stays, since it may belong to the password.
    const Case cases[] = {
        {"Home", "typed pass ", true, "typed pass "},
        {"Home", "from the tool\n", true, "from the tool"},
        {"Home", "two\n\n", true, "two\n"},
        {"Missing", "pw", false, nullptr},
        {"Bad", "pw", false, "pw"},
    };
    for (const Case &c : cases) {
        // The fake keeps adding to its list of joins, so the count of one below holds only after
        // clearing it.
        m_backend->joins.clear();
        QString address;
        EXPECT_EQ(WIFIService::joinWIFI(QString::fromUtf8(c.ssid), QString::fromUtf8(c.password), &address), c.joined)
            << c.ssid;
        if (!c.passed) {
            EXPECT_TRUE(m_backend->joins.isEmpty());
            continue;
        }
        ASSERT_EQ(m_backend->joins.size(), 1);
        // The third element of a recorded join is the password.
        EXPECT_EQ(std::get<2>(m_backend->joins.first()), QString::fromUtf8(c.passed));
        if (c.joined) {
            EXPECT_EQ(address, QStringLiteral("aa:aa:aa:aa:aa:02")); // the last of that name
        }
    }
    // A failed scan counts as not seen.
    m_backend->scans.clear();
    EXPECT_FALSE(WIFIService::joinWIFI(QStringLiteral("Home"), QStringLiteral("pw")));
}

// A kind that cannot be joined here is not tried, and the failure says
// what it is; the kinds joined here go to the backend with no such word.
TEST_F(WifiEngine, AJoinOfAKindNotJoinedHereSaysSoPlainly)
{
    m_backend->states = {FakeWifiBackend::station(QStringLiteral("wlan0"), QString())};
    // kind is the security the scan reports, with nullopt for a scan that did not tell; says is a
    // piece of the expected failure text, or null when no text may be set.
    struct Case {
        const char *ssid;
        std::optional<WifiKeyManagement> kind;
        bool tried;
        const char *says;
    };
    const Case cases[] = {
        {"Campus", WifiKeyManagement::Enterprise, false, "802.1X"},
        {"Odd", WifiKeyManagement::Unknown, false, "kind of security"},
        {"Studio", WifiKeyManagement::SAE, true, nullptr},
        {"Attic", WifiKeyManagement::WEP, true, nullptr},
        {"Told", std::nullopt, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ssid);
        WifiNetwork network = FakeWifiBackend::network(c.ssid, "aa:aa:aa:aa:aa:09");
        network.keyManagement = c.kind;
        m_backend->scans[QStringLiteral("wlan0")] = {network};
        m_backend->joins.clear();
        QString failure;
        // No join answer is set in this test, so the fake accepts whatever reaches it, and the
        // result equals whether the join was tried.
        EXPECT_EQ(WIFIService::joinWIFI(QString::fromUtf8(c.ssid), QStringLiteral("pw"), nullptr, &failure), c.tried);
        EXPECT_EQ(m_backend->joins.size(), c.tried ? 1 : 0);
        if (c.says) {
            EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
            // The text must name the network as well as the reason.
            EXPECT_TRUE(failure.contains(QLatin1String(c.ssid))) << failure.toStdString();
        } else {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        }
    }
}

TEST_F(WifiEngine, NearbyListSharesStoredRows)
{
    m_backend->states = {FakeWifiBackend::station(QStringLiteral("wlan0"), QString())};
    // Five scan results shrink to two rows: the second Home is a repeat, one network has no name
    // and one has no hardware address.
    m_backend->scans[QStringLiteral("wlan0")] = {
        FakeWifiBackend::network("Home", "aa:aa:aa:aa:aa:01"), FakeWifiBackend::network("Cafe", "bb:bb:bb:bb:bb:01"),
        FakeWifiBackend::network("Home", "aa:aa:aa:aa:aa:02"), FakeWifiBackend::network(nullptr, "cc:cc:cc:cc:cc:01"),
        FakeWifiBackend::network("NoBssid", nullptr)};
    WIFIInfos infos({});
    // Both rows start with kind -1, the value rows have when they come from the store, so a change
    // by getNearbyWIFI is visible.
    auto stored = std::make_shared<WIFIInfos::wifiCateogry>(QStringLiteral("Home"), QStringLiteral("pw"), true,
                                                            QStringLiteral("aa:aa:aa:aa:aa:01"), -1);
    auto away = std::make_shared<WIFIInfos::wifiCateogry>(QStringLiteral("Away"), QStringLiteral("x"), false,
                                                          QStringLiteral("dd:dd:dd:dd:dd:01"), -1);
    infos.plistCategory = {stored, away};
    WIFIService::getNearbyWIFI(&infos);
    ASSERT_EQ(infos.nearybyWIFICategory.size(), 2);
    // Compares pointers: a scanned network that is already stored appears as the stored row
    // itself, so an edit through one list shows in the other.
    EXPECT_EQ(infos.nearybyWIFICategory[0], stored);
    EXPECT_EQ(infos.nearybyWIFICategory[1]->ssid, QStringLiteral("Cafe"));
    // A network that is not stored gets dashes as a placeholder, not an empty password.
    EXPECT_EQ(infos.nearybyWIFICategory[1]->password, QStringLiteral("------"));
    EXPECT_EQ(infos.nearybyWIFICategory[1]->macAddress, QStringLiteral("bb:bb:bb:bb:bb:01"));
    // Away was not in the scan, yet its kind is set too: the call marks the stored rows whether or
    // not they are nearby.
    EXPECT_EQ(away->kind, 0);
    EXPECT_EQ(stored->kind, 0);

    // Without an interface the list is empty, stored rows still nearby-kind.
    m_backend->states.clear();
    away->kind = -1;
    WIFIService::getNearbyWIFI(&infos);
    EXPECT_TRUE(infos.nearybyWIFICategory.isEmpty());
    EXPECT_EQ(away->kind, 0);
    // A null container must simply be tolerated; there is nothing to check afterwards.
    WIFIService::getNearbyWIFI(nullptr);
}

TEST_F(WifiEngine, HistoryMergesIntoTheStore)
{
    makeStore();
    auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
    ASSERT_TRUE(ok);
    // The addition goes to the store on disk, so the rows below come from a new read and not from
    // dict.
    WIFIService::addPlistDictonary(dict, {{QStringLiteral("Home"), QStringLiteral("aa:aa:aa:aa:aa:01")}});
    WIFIInfos infos({});
    infos.plistCategory = WIFIService::handleDictonary(std::get<0>(WIFIService::decrytWifiPlistInfo()));
    ASSERT_EQ(infos.plistCategory.size(), 1);
    const auto stored = infos.plistCategory.first();

    // Home matches by name alone, although the address zz differs from the stored one. Office is
    // unknown and is added to the store with its address and an empty password.
    WIFIService::getHistoryWIFI(&infos,
                                WIFIService::SsidMap{{QStringLiteral("Home"), QStringLiteral("zz")},
                                                     {QStringLiteral("Office"), QStringLiteral("ee:01")}});
    ASSERT_EQ(infos.historyWIFICategory.size(), 2);
    EXPECT_EQ(infos.historyWIFICategory[0], stored);
    // Kind 1 marks a history row. The stored row is shared, so its own kind changes with it.
    EXPECT_EQ(stored->kind, 1);
    EXPECT_TRUE(infos.historyWIFICategory[1]->password.isEmpty());
    const auto rows = WIFIService::handleDictonary(std::get<0>(WIFIService::decrytWifiPlistInfo()));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->ssid, QStringLiteral("Office"));
    EXPECT_EQ(rows[1]->macAddress, QStringLiteral("ee:01"));

    // No answer: copies of the stored rows, and no write.
    const QByteArray before = [] {
        QFile f(WIFIService::wifiInfoPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    WIFIService::getHistoryWIFI(&infos, std::nullopt);
    // One row, although the store now holds two: the copies come from plistCategory, which was
    // loaded before Office was added.
    ASSERT_EQ(infos.historyWIFICategory.size(), 1);
    EXPECT_NE(infos.historyWIFICategory[0], stored);
    EXPECT_EQ(infos.historyWIFICategory[0]->ssid, QStringLiteral("Home"));
    EXPECT_EQ(infos.historyWIFICategory[0]->kind, 1);
    QFile after(WIFIService::wifiInfoPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(WifiEngine, SavedPasswordComesFromTheSecretService)
{
    // The name contains a quote, a semicolon and spaces, and must reach the lookup character for
    // character to find its entry.
    m_backend->secrets[QStringLiteral("Home'; rm -rf ~")] = QStringLiteral("p@ss");
    QString got = QStringLiteral("unset");
    // The answer is checked right after the call, so with the fake the callback has to run before
    // getWIFIPassword returns.
    WIFIService::getWIFIPassword(QStringLiteral("Home'; rm -rf ~"), [&got](QString s) { got = s; });
    EXPECT_EQ(got, QStringLiteral("p@ss"));
    WIFIService::getWIFIPassword(QStringLiteral("Unknown"), [&got](QString s) { got = s; });
    // got still held the first password, so an empty value proves that the callback also runs for
    // a network without a saved one.
    EXPECT_TRUE(got.isEmpty());
}

} // namespace
