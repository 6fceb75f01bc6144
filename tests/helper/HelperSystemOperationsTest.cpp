// Known Wi-Fi networks and the DNS flush through the real helper, with
// fixtures and fake commands under the helper's root.
#include "HelperHarness.h"

#include "core/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace helpertest;
using namespace privileged;

namespace {

// Every test gets a helper process and root of its own, so files written by one test are not seen
// by another. A failed assertion in SetUp() makes GoogleTest skip the test body, so no test talks
// to a helper that did not start.
class HelperSystem : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(helper.start()); }

    // Sends one operation over a fresh connection and waits for its end. These operations have no
    // use for folders, and the key "ignored" would show up in the compared answers if the helper
    // merely sent the request's folders back.
    HelperClient::Outcome run(OperationType type, qint64 moduleIndex = 16)
    {
        HelperClient client(helper.socketPath());
        return client.waitFinished(client.operation({{QStringLiteral("ignored"), {1}}}, type, moduleIndex));
    }

    // Under the helper's root, so the tests never read or write the networks of the machine they
    // run on.
    QString connections() const { return helper.root() + QStringLiteral("/etc/NetworkManager/system-connections"); }

    HelperProcess helper;
};

} // namespace

TEST_F(HelperSystem, KnownNetworksComeFromNetworkManagerWithPositions)
{
    // The file itself holds `Home\sNet`; the key file format writes a space as \s, so the answer
    // must say "Home Net". The list of access points ends in a semicolon, which must not produce
    // an empty entry.
    testsupport::writeFile(connections() + QStringLiteral("/Home.nmconnection"),
                           "[connection]\nid=Home\ntype=wifi\n\n[wifi]\nmode=infrastructure\n"
                           "seen-bssids=AA:BB:CC:00:00:01;AA:BB:CC:00:00:02;\nssid=Home\\sNet\n\n"
                           "[wifi-security]\npsk=secret\n");
    // Has no type line and no semicolon after its single access point; the [wifi] section alone
    // makes it a known network.
    testsupport::writeFile(connections() + QStringLiteral("/Office.nmconnection"),
                           "[connection]\nid=Office\n[wifi]\nssid=Office\nseen-bssids=DE:AD:BE:EF:00:01\n");
    testsupport::writeFile(connections() + QStringLiteral("/Wired.nmconnection"),
                           "[connection]\nid=Wired\ntype=ethernet\n");
    // Holds a valid [wifi] section, so only its file name can keep it out of the answer.
    testsupport::writeFile(connections() + QStringLiteral("/notes.txt"), "[wifi]\nssid=Ignored\n");
    const auto outcome = run(OperationType::GetWIFIInfo, 33);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->moduleIndex, 33);
    // A network's name and its access points share one position, which tells the caller what
    // belongs together. The comparison covers the whole answer, so it would also fail if the
    // password, the id or the wired connection appeared in it.
    EXPECT_EQ(outcome.finished->folders,
              (Folders{{QStringLiteral("Home Net"), {0}},
                       {QStringLiteral("AA:BB:CC:00:00:01"), {0}},
                       {QStringLiteral("AA:BB:CC:00:00:02"), {0}},
                       {QStringLiteral("Office"), {1}},
                       {QStringLiteral("DE:AD:BE:EF:00:01"), {1}}}));
    EXPECT_TRUE(outcome.processed.isEmpty());
}

// A connection NetworkManager keeps for certain users is answered to them
// alone; the others' and the unrestricted ones to everyone.
struct RestrictedCase {
    const char *name;
    uid_t uid;
    QStringList names; // answered network names
};

void PrintTo(const RestrictedCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that is already a test. TestWithParam would
// bring in a second ::testing::Test base.
class HelperRestrictedNetworks : public HelperSystem, public ::testing::WithParamInterface<RestrictedCase>
{};

TEST_P(HelperRestrictedNetworks, AreAnsweredOnlyToTheirUsers)
{
    testsupport::writeFile(connections() + QStringLiteral("/A.nmconnection"), "[wifi]\nssid=Open\n");
    // Carries an access point as well, to check that it is held back along with the network's
    // name.
    testsupport::writeFile(connections() + QStringLiteral("/B.nmconnection"),
                           "[connection]\nid=B\npermissions=user:root:;\n[wifi]\nssid=RootOnly\n"
                           "seen-bssids=AA:00:00:00:00:01;\n");
    testsupport::writeFile(connections() + QStringLiteral("/C.nmconnection"),
                           "[connection]\npermissions=user:alice:;user:nobody:;\n[wifi]\nssid=Shared\n");
    // Neither root nor nobody is listed. Root's expected answer leaves this network out, as it
    // does "Shared", so being root does not open a connection kept for others.
    testsupport::writeFile(connections() + QStringLiteral("/D.nmconnection"),
                           "[connection]\npermissions=user:alice:;\n[wifi]\nssid=AliceOnly\n");
    helper.openToAllUsers();
    ForeignPeer peer(helper.socketPath(), GetParam().uid);
    ASSERT_TRUE(peer.isReady());
    // The client speaks over the connection opened under the case's uid, so the helper judges the
    // request by that user and not by the one running the test.
    HelperClient client(peer.take(0));
    const auto outcome =
        client.waitFinished(client.operation({{QStringLiteral("ignored"), {1}}}, OperationType::GetWIFIInfo, 16));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    QStringList names = outcome.finished->folders.keys();
    // Access points are keys of the same map. Dropping every key with a colon leaves the network
    // names, as none of the names above contains one.
    names.removeIf([](const QString &name) { return name.contains(QLatin1Char(':')); });
    EXPECT_EQ(names, GetParam().names);
    // An access point's address would give away a restricted network even without its name, so it
    // may appear only where "RootOnly" does.
    EXPECT_EQ(outcome.finished->folders.contains(QStringLiteral("AA:00:00:00:00:01")),
              GetParam().names.contains(QStringLiteral("RootOnly")));
}

INSTANTIATE_TEST_SUITE_P(
    Users, HelperRestrictedNetworks,
    ::testing::Values(RestrictedCase{"Root", 0, {QStringLiteral("Open"), QStringLiteral("RootOnly")}},
                      RestrictedCase{
                          "Listed", ForeignPeer::kNobody, {QStringLiteral("Open"), QStringLiteral("Shared")}},
                      RestrictedCase{"UnknownUser", 54321, {QStringLiteral("Open")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperSystem, KnownNetworksOfTheAirportListComeFirst)
{
    // Three entries with different gaps: A is complete but has a stray string among its access
    // points, B is no record at all, and C has no SSIDString.
    const QVariantMap preferences{
        {QStringLiteral("KnownNetworks"),
         QVariantMap{
             {QStringLiteral("wifi.ssid.A"),
              QVariantMap{{QStringLiteral("SSIDString"), QStringLiteral("Cafe")},
                          {QStringLiteral("BSSIDList"),
                           QVariantList{QVariantMap{{QStringLiteral("LEAKY_AP_BSSID"), QStringLiteral("11:11")}},
                                        QStringLiteral("not a record")}}}},
             {QStringLiteral("wifi.ssid.B"), QStringLiteral("not a record")},
             {QStringLiteral("wifi.ssid.C"), QVariantMap{{QStringLiteral("BSSIDList"), QVariantList{}}}}}}};
    const QString folder = helper.root() + QStringLiteral("/Library/Preferences/SystemConfiguration");
    testsupport::makeDir(folder);
    ASSERT_TRUE(testsupport::writePlist(folder + QStringLiteral("/com.apple.airport.preferences.plist"), preferences));
    testsupport::writeFile(connections() + QStringLiteral("/Home.nmconnection"), "[wifi]\nssid=Home\n");
    const auto outcome = run(OperationType::GetWIFIInfo);
    ASSERT_TRUE(outcome.finished);
    // Positions follow the entries of the list, not the usable ones. A is 0; B yields no key but
    // still uses up 1; C is answered under an empty name with 2; the NetworkManager network goes
    // on from there with 3.
    EXPECT_EQ(outcome.finished->folders,
              (Folders{{QStringLiteral("Cafe"), {0}},
                       {QStringLiteral("11:11"), {0}},
                       {QString(), {2}},
                       {QStringLiteral("Home"), {3}}}));
}

// Neither source has been written here. Missing files mean that no network is known, which is an
// answer and not a failure.
TEST_F(HelperSystem, NoKnownNetworksIsAnEmptySuccess)
{
    const auto outcome = run(OperationType::GetWIFIInfo);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_TRUE(outcome.finished->folders.isEmpty());
}

// One machine setup and what a flush must give on it. A null `ran` means that no program's
// arguments are checked, and `key` matters only when `result` is false.
struct DnsCase {
    const char *name;
    const char *resolvectl; // script body, or nullptr for no such program
    const char *nscd;
    bool result;
    const char *key; // the failure's one key
    const char *ran; // which program's arguments were logged
    QStringList arguments;
    bool resolvedRuns = true; // systemd-resolved's socket is in its runtime folder
};

void PrintTo(const DnsCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperDns : public HelperSystem, public ::testing::WithParamInterface<DnsCase>
{};

TEST_P(HelperDns, SucceedsOnlyOnExitStatusZero)
{
    // An empty regular file is enough here: with it in place the helper goes on to run resolvectl,
    // without it resolvectl is left alone.
    if (GetParam().resolvedRuns)
        testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
    if (GetParam().resolvectl)
        writeScript(helper.root() + QStringLiteral("/usr/bin/resolvectl"),
                    helper.folder() + QStringLiteral("/resolvectl.log"), QString::fromUtf8(GetParam().resolvectl));
    if (GetParam().nscd)
        writeScript(helper.root() + QStringLiteral("/usr/sbin/nscd"), helper.folder() + QStringLiteral("/nscd.log"),
                    QString::fromUtf8(GetParam().nscd));
    const auto outcome = run(OperationType::Dns, 32);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->result, GetParam().result);
    EXPECT_EQ(outcome.finished->moduleIndex, 32);
    // A failure carries its text as the single key of the folders map, with an empty list. A
    // success must leave the map empty, even when the tool printed something.
    if (GetParam().result)
        EXPECT_TRUE(outcome.finished->folders.isEmpty());
    else
        EXPECT_EQ(outcome.finished->folders, (Folders{{QString::fromUtf8(GetParam().key), {}}}));
    if (GetParam().ran) {
        EXPECT_EQ(readLines(helper.runLog(QLatin1String(GetParam().ran))), GetParam().arguments);
    }
    if (!GetParam().resolvedRuns) {
        // The script's log appears once it runs, so a missing file shows that resolvectl was not
        // even tried.
        EXPECT_FALSE(QFile::exists(helper.folder() + QStringLiteral("/resolvectl.log")));
    }
}

// A failing resolvectl is final: nscd would succeed in "ResolvedFailsWithItsOutput" but is not
// tried. Its output becomes the key with the line break kept. "Error" takes its place when there
// is no output, when `kill -9 $$` ends the script by a signal, or when the bytes 0xFF 0xFE can't
// be read as UTF-8. nscd gets its turn when resolvectl is missing or systemd-resolved is stopped;
// with neither usable, the answer says that no cache runs.
INSTANTIATE_TEST_SUITE_P(
    Tools, HelperDns,
    ::testing::Values(
        DnsCase{"ResolvedFlushes", "exit 0", nullptr, true, "", "resolvectl", {QStringLiteral("flush-caches")}},
        DnsCase{"ResolvedOutputIsNoFailure",
                "echo flushed; exit 0",
                nullptr,
                true,
                "",
                "resolvectl",
                {QStringLiteral("flush-caches")}},
        DnsCase{"ResolvedFailsWithItsOutput",
                "echo 'cache busy'; exit 1",
                "exit 0",
                false,
                "cache busy\n",
                "resolvectl",
                {QStringLiteral("flush-caches")}},
        DnsCase{"SilentFailureIsAFailure",
                "exit 3",
                nullptr,
                false,
                "Error",
                "resolvectl",
                {QStringLiteral("flush-caches")}},
        DnsCase{
            "KilledIsAFailure", "kill -9 $$", nullptr, false, "Error", "resolvectl", {QStringLiteral("flush-caches")}},
        DnsCase{"UndecodableOutput", "printf '\\377\\376'; exit 1", nullptr, false, "Error", nullptr, {}},
        DnsCase{
            "NscdWhenNoResolved", nullptr, "exit 0", true, "", "nscd", {QStringLiteral("-i"), QStringLiteral("hosts")}},
        DnsCase{"NoToolAtAll", nullptr, nullptr, false, "No DNS cache runs on this machine", nullptr, {}},
        // resolvectl installed while systemd-resolved is stopped: nothing to flush there.
        DnsCase{"ResolvedStopped", "exit 0", nullptr, false, "No DNS cache runs on this machine", nullptr, {}, false},
        DnsCase{"ResolvedStoppedNscdFlushes",
                "exit 0",
                "exit 0",
                true,
                "",
                "nscd",
                {QStringLiteral("-i"), QStringLiteral("hosts")},
                false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperSystem, DnsToolThatOthersCouldChangeIsNotRun)
{
    const QString program = helper.root() + QStringLiteral("/usr/bin/resolvectl");
    const QString log = helper.folder() + QStringLiteral("/resolvectl.log");
    writeScript(program, log, QStringLiteral("exit 0"));
    testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
    // Adds the one permission and keeps the rest, so the script could still be started and would
    // exit with 0. With the socket file in place too, the write permission for others is the only
    // thing that stands against running it.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::WriteOther);
    const auto outcome = run(OperationType::Dns);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    // A false result could also come from a tool that ran and failed; the missing log shows that
    // it was never started.
    EXPECT_FALSE(QFile::exists(log));
}
