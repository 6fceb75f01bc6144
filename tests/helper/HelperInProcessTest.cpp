// What of the helper runs without its process: key conversion, the watchdog's
// count, the table and mount parsers.
#include "helper/Helper.h"
#include "helper/KnownNetworks.h"
#include "helper/TimeCountdown.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>

struct KeyConversion {
    const char *name;
    const char *key;
    const char *path;
};

// GoogleTest finds this by its name and prints the case with it; otherwise it would show the raw
// bytes of the struct, which are pointers.
void PrintTo(const KeyConversion &c, std::ostream *os)
{
    *os << c.name;
}

class HandleString : public ::testing::TestWithParam<KeyConversion>
{};

TEST_P(HandleString, DecodesFileUrlsOnceAndPlainPathsNever)
{
    EXPECT_EQ(Helper::handleString(QString::fromUtf8(GetParam().key)), QString::fromUtf8(GetParam().path));
}

// In EncodedPercent, %25 becomes a percent sign and the resulting %20 must stay, since a second
// decoding would name another file. PlainPathWithPercent looks encoded but has no scheme, so it is
// left alone. SchemeInsidePath shows that the scheme counts only at the start of a key.
INSTANTIATE_TEST_SUITE_P(Keys, HandleString,
                         ::testing::Values(KeyConversion{"PlainPath", "/Volumes/My Disk/a+b", "/Volumes/My Disk/a+b"},
                                           KeyConversion{"FileUrl", "file:///Volumes/My%20Disk/a%2Bb",
                                                         "/Volumes/My Disk/a+b"},
                                           KeyConversion{"PlainPathWithPercent", "/Users/x/a%20b", "/Users/x/a%20b"},
                                           KeyConversion{"EncodedPercent", "file:///Users/x/a%2520b", "/Users/x/a%20b"},
                                           KeyConversion{"Utf8", "file:///Users/x/%C3%A4", "/Users/x/\xC3\xA4"},
                                           KeyConversion{"LonePercent", "file:///Users/x/100% done", ""},
                                           KeyConversion{"NotUtf8", "file:///Users/x/%FF", ""},
                                           KeyConversion{"PercentAtEnd", "file:///Users/x/a%2", ""},
                                           KeyConversion{"SchemeInsidePath", "/a/file:///b", "/a/file:///b"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HelperKeys, ItemPathNeedsAnAbsolutePathWithoutNul)
{
    EXPECT_EQ(Helper::itemPath(QStringLiteral("file:///tmp/a%20b")), QByteArray("/tmp/a b"));
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("tmp/a")));
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("file://tmp/a")));
    // A NUL would end the path early in a system call, so "/etc", NUL, "/x" would act on /etc. It
    // is refused both percent-encoded and as a plain character.
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("file:///etc%00/x")));
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("/etc") + QChar(0) + QStringLiteral("/x")));
}

// No path reaches PATH_MAX bytes, however its key spells it.
TEST(HelperKeys, AKeyLongerThanAnyPathNamesNothing)
{
    // PATH_MAX includes the terminating NUL, so the longest path has PATH_MAX - 1 bytes: the slash
    // and PATH_MAX - 2 letters.
    const QString longest = QStringLiteral("/") + QString(PATH_MAX - 2, QLatin1Char('a'));
    EXPECT_EQ(Helper::itemPath(longest)->size(), PATH_MAX - 1);
    EXPECT_FALSE(Helper::itemPath(longest + QLatin1Char('a')));
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("/") + QString(PATH_MAX - 2, QChar(0xe4)))); // two bytes each
    // The limit applies to the decoded path: %61 is a single "a", just one byte too many.
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("file://") + longest + QStringLiteral("%61")));
    EXPECT_FALSE(Helper::itemPath(QStringLiteral("/") + QString(64 * 1024 * 1024, QLatin1Char('a'))));
}

TEST(HelperKeys, SortIsOrdinalAfterCanonicalComposition)
{
    const QString decomposed = QStringLiteral("/b/a\u0308"); // "ä" as a + combining diaeresis
    const Folders folders{
        {QStringLiteral("/b/b"), {0}}, {decomposed, {1}}, {QStringLiteral("/a"), {2}}, {QStringLiteral("/a/x"), {3}}};
    // Composed, the last key's letter is U+00E4, which sorts after "b" (U+0062); left decomposed,
    // it would start with "a" and come before "/b/b". The key is returned in its original
    // spelling.
    EXPECT_EQ(Helper::sortedKeys(folders),
              (QStringList{QStringLiteral("/a"), QStringLiteral("/a/x"), QStringLiteral("/b/b"), decomposed}));
}

namespace {

// The clock settings are static and thus shared by the whole process. TearDown restores them even
// after a failed assertion, so a held or fast clock does not leak into later tests.
class WatchdogClock : public ::testing::Test
{
protected:
    void SetUp() override { TimeCountdown::setTickInterval(std::chrono::milliseconds(5)); }
    void TearDown() override
    {
        TimeCountdown::holdClock(false);
        TimeCountdown::setTickInterval(std::chrono::seconds(1));
    }
};

// Runs a watchdog of `ticks` to its end. All watchdogs share one ticker, so
// anything an earlier one was due to do within that many ticks has happened.
bool runsOut(qint64 ticks)
{
    auto countdown = TimeCountdown::create();
    // The handler shares ownership of the flag, so it can still fire without harm if the wait
    // below gives up first.
    auto out = std::make_shared<std::atomic<bool>>(false);
    countdown->startTimeOut(ticks, [out](qint64) { *out = true; });
    return testsupport::spinUntil([out] { return out->load(); });
}

} // namespace

TEST_F(WatchdogClock, ExpiresOnceWithTheLastPosition)
{
    auto watchdog = TimeCountdown::create();
    std::atomic<int> calls{0};
    std::atomic<qint64> position{-1};
    watchdog->startTimeOut(20, [&](qint64 p) {
        position = p;
        ++calls;
    });
    // The handler must get the position of the latest item, 4, and not that of the first; the
    // initial -1 would show that no position arrived.
    watchdog->beginItem(0);
    watchdog->beginItem(4);
    ASSERT_TRUE(testsupport::spinUntil([&] { return calls.load() == 1; }));
    ASSERT_TRUE(runsOut(25)); // longer than a second round of the allowance
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(position.load(), 4);
    EXPECT_FALSE(watchdog->isRunning());
}

TEST_F(WatchdogClock, EveryItemRestartsTheCount)
{
    auto watchdog = TimeCountdown::create();
    std::atomic<bool> expired{false};
    watchdog->startTimeOut(60, [&](qint64) { expired = true; });
    // Items of a tenth of the allowance each, together twice beyond it.
    for (qint64 item = 0; item < 20; ++item) {
        watchdog->beginItem(item);
        // Each item takes 6 of the 60 ticks, so 20 items take 120. Without a restart at each
        // beginItem the watchdog would expire about halfway.
        ASSERT_TRUE(runsOut(6));
    }
    EXPECT_FALSE(expired.load());
    ASSERT_TRUE(testsupport::spinUntil([&] { return expired.load(); })) << "an item that hangs still runs out";
}

TEST_F(WatchdogClock, NoAllowanceExpiresOnTheFirstTick)
{
    // Zero and negative allowances must behave like 1, rather than never expire or wait for a
    // counter to wrap.
    for (qint64 outTime : {1, 0, -3}) {
        auto watchdog = TimeCountdown::create();
        std::atomic<int> calls{0};
        watchdog->startTimeOut(outTime, [&](qint64) { ++calls; });
        ASSERT_TRUE(testsupport::spinUntil([&] { return calls.load() == 1; })) << outTime;
    }
}

TEST_F(WatchdogClock, RestartDropsTheEarlierHandler)
{
    auto watchdog = TimeCountdown::create();
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    watchdog->startTimeOut(1000, [&](qint64) { ++first; });
    // The new count replaces the old one as well as its handler: 3 ticks of 5 ms run out after
    // about 15 ms, where 1000 would take 5 seconds.
    watchdog->startTimeOut(3, [&](qint64) { ++second; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return second.load() == 1; }));
    ASSERT_TRUE(runsOut(6));
    EXPECT_EQ(first.load(), 0);
}

TEST_F(WatchdogClock, AHeldClockTicksOnlyWhenAdvanced)
{
    TimeCountdown::holdClock(true);
    auto watchdog = TimeCountdown::create();
    std::atomic<int> calls{0};
    watchdog->startTimeOut(3, [&](qint64) { ++calls; });
    // Two of three ticks leave one, so nothing may have fired yet. The counter can be checked at
    // once, without spinning, because advance() does its ticks before it returns.
    TimeCountdown::advance(2);
    EXPECT_EQ(calls.load(), 0);
    TimeCountdown::advance(1);
    EXPECT_EQ(calls.load(), 1) << "advance returns once its ticks are done";
    // Started while the clock is still held, so this count can run down only after the release
    // below.
    watchdog->startTimeOut(3, [&](qint64) { ++calls; });
    TimeCountdown::holdClock(false);
    EXPECT_TRUE(testsupport::spinUntil([&] { return calls.load() == 2; })) << "let go, the clock ticks by itself";
}

TEST(KnownNetworks, ReadsNameAndAccessPointsOfAConnectionFile)
{
    // In a key file \s stands for a space, and the two bytes after it are UTF-8 for "é". The list
    // of access points ends in a semicolon, which must not yield an empty third entry.
    const auto connection = KnownNetworks::parseConnection(
        "[connection]\nid=x\n[wifi]\nssid=Caf\\s\xC3\xA9\nseen-bssids=00:11:22:33:44:55;66:77:88:99:AA:BB;\n");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->ssid, QStringLiteral("Caf \u00e9"));
    EXPECT_EQ(connection->bssids,
              (QStringList{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("66:77:88:99:AA:BB")}));
    // An ssid may also be given as decimal byte values: 72, 111, 109 and 101 are the letters of
    // "Home".
    EXPECT_EQ(KnownNetworks::parseConnection("[wifi]\nssid=72;111;109;101;\n")->ssid, QStringLiteral("Home"));
    // Without a [wifi] section there is no network to report, so the result is empty.
    EXPECT_FALSE(KnownNetworks::parseConnection("[ethernet]\nmac-address=00:11:22:33:44:55\n"));
}
