/*
 * Checks the process-wide table of scan states and the functions that turn URLs, texts and raw
 * file names into paths. The table is written by key and read either directly or through a Watch
 * bound to one key, and it must stand up to several threads at once. The path tests separate two
 * rules: the plain one gives an empty result for anything that isn't valid UTF-8, while
 * decodeFileName, encodeFileName and localFilePath carry such bytes through unchanged.
 */
#include "core/Service.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <atomic>
#include <thread>
#include <vector>

// The table is static and outlives a test, so it is emptied on both sides: before, against entries
// left by others, and after, so that none are left behind.
class ScanStatusTest : public ::testing::Test
{
protected:
    void SetUp() override { Service::ScanStatus::resetForTesting(); }
    void TearDown() override { Service::ScanStatus::resetForTesting(); }
};

TEST_F(ScanStatusTest, AnAbsentEntryReadsAsNoneAndNeverAsSuspend)
{
    EXPECT_FALSE(Service::ScanStatus::contains(4));
    EXPECT_FALSE(Service::ScanStatus::value(4).has_value());
    Service::ScanStatus::Watch watch(4);
    EXPECT_FALSE(watch.isSuspended());
}

TEST_F(ScanStatusTest, EntriesAreOverwrittenAndTheWatchSeesEachWrite)
{
    // The watch is made before its key has an entry and still has to follow the later writes, so
    // it can't simply keep the state found when it was created.
    Service::ScanStatus::Watch watch(1);
    Service::ScanStatus::setValue(1, Service::ScanState::start);
    EXPECT_EQ(Service::ScanStatus::value(1), 0);
    EXPECT_FALSE(watch.isSuspended());
    Service::ScanStatus::setValue(1, ScanState::suspend); // the twin enumeration writes alike
    EXPECT_TRUE(watch.isSuspended());
    EXPECT_EQ(scanStateFromRaw(*Service::ScanStatus::value(1)), Service::ScanState::suspend);
    // Key 2 is left suspended while key 1 ends. The watch on key 1 must then read false, which
    // shows that it isn't affected by another key's entry.
    Service::ScanStatus::setValue(2, ScanState::suspend);
    Service::ScanStatus::setValue(1, Service::ScanState::end);
    EXPECT_FALSE(watch.isSuspended());
    // Ending a scan overwrites the entry and doesn't remove it.
    EXPECT_TRUE(Service::ScanStatus::contains(1));
}

// Four writers fill separate ranges of 50 keys: writer w uses w * 1000 to w * 1000 + 49, with
// values 0 to 2. Meanwhile four readers poll key 1003, which belongs to writer 1, and watch key 3,
// which belongs to writer 0.
TEST_F(ScanStatusTest, ConcurrentWritersAndReadersNeverTearTheTable)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < 2000; ++i)
                Service::ScanStatus::setValue(w * 1000 + i % 50, i % 3);
        });
    std::atomic<int> bad{0};
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&] {
            Service::ScanStatus::Watch watch(3);
            while (!stop.load()) {
                const auto v = Service::ScanStatus::value(1003);
                // An absent entry is fine, because the writer may not have got there yet. A value
                // outside 0 to 2 was never written and would mean a damaged read. The count is
                // atomic since four readers share it.
                if (v && (*v < 0 || *v > 2))
                    ++bad;
                watch.isSuspended();
            }
        });
    // The writers are the first four threads and are joined first, so the readers stay busy for as
    // long as there is writing. Only then is stop set; joining a reader before that would wait for
    // ever.
    for (int w = 0; w < 4; ++w)
        threads[w].join();
    stop = true;
    for (size_t i = 4; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(bad.load(), 0);
    // The last key of the last writer, 3 * 1000 + 49, shows that growing the table under load lost
    // no entry there.
    EXPECT_TRUE(Service::ScanStatus::contains(3049));
}

// An input text and the path it should give. An empty expectation means that the text names no
// path.
struct PathCase {
    const char *input;
    const char *expected;
};

class PathRuleTest : public ::testing::TestWithParam<PathCase>
{};

// Two functions offer this conversion and are held to the same cases, so a change to one has to be
// made in the other.
TEST_P(PathRuleTest, TextBecomesAPlainPathOrEmpty)
{
    const QString in = QString::fromUtf8(GetParam().input);
    const QString expected = QString::fromUtf8(GetParam().expected);
    EXPECT_EQ(Service::handlleStringToString(in), expected);
    EXPECT_EQ(Services::handleString(in), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathRuleTest,
                         ::testing::Values(PathCase{"file:///Users/a%20b/c.txt", "/Users/a b/c.txt"},
                                           PathCase{"file:///a%2Fb", "/a/b"},
                                           PathCase{"/plain/with%20space", "/plain/with space"},
                                           PathCase{"/x/file:///y", "/x//y"}, PathCase{"file:///caf%C3%A9/", "/café/"},
                                           PathCase{"file:///bad/%zz", ""}, PathCase{"file:///bad/%4", ""},
                                           PathCase{"file:///bad/%FF", ""},
                                           PathCase{"/already plain/é", "/already plain/é"}, PathCase{"", ""}));

TEST(PathRuleURLTest, URLsBecomeTheirPaths)
{
    EXPECT_EQ(Service::handleURLToString(QUrl::fromLocalFile("/tmp/a b/x.txt")), QStringLiteral("/tmp/a b/x.txt"));
    // A trailing slash is kept, so a folder's URL and the same path without the slash give
    // different texts.
    EXPECT_EQ(Service::handleURLToString(QUrl::fromLocalFile("/tmp/a b/")), QStringLiteral("/tmp/a b/"));
    EXPECT_EQ(Service::handleURLToString(QUrl::fromLocalFile("/tmp/Zoë/")), QStringLiteral("/tmp/Zoë/"));
    // A name that holds a literal "%20" keeps it: the URL carries it as %2520.
    EXPECT_EQ(Service::handleURLToString(QUrl::fromLocalFile("/tmp/100%20off")), QStringLiteral("/tmp/100%20off"));
    EXPECT_EQ(Service::handleURLToString(QUrl::fromLocalFile("/tmp/#1?x")), QStringLiteral("/tmp/#1?x"));
    EXPECT_EQ(Service::handleURLToString(QUrl()), QString());
}

// Names that are not UTF-8: the bytes survive the text, so the walker's path
// and the URL made from it name the same file, for code that reaches files
// through encodeFileName; the plain rule still names nothing for them.
TEST(PathRule, BytesThatAreNotUtf8SurviveTheRoundTrip)
{
    // One literal is split before its "b" because a hex escape in C++ takes in every hex digit
    // that follows, and b is one.
    const QList<QByteArray> names{QByteArray("caf\xe9.txt"), QByteArray("\xff\xfe"),
                                  QByteArray("a\xed\xb3\xa9"
                                             "b"),
                                  QByteArray("ok \xc3\xa9\x80"), QByteArray("\xf0\x9f\x98\x80 smile")};
    for (const QByteArray &name : names) {
        const QString text = Service::decodeFileName(name);
        EXPECT_EQ(Service::encodeFileName(text), name) << name.toHex().constData();
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + text);
        EXPECT_EQ(Service::encodeFileName(Service::localFilePath(url)), "/tmp/" + name) << name.toHex().constData();
        // Only names that are valid UTF-8 may come out of the plain rule. The expected emptiness
        // is worked out from the bytes, so the last name must give a path and the others must not.
        const bool utf8 = QByteArrayView(name).isValidUtf8();
        EXPECT_EQ(Service::handleURLToString(url).isEmpty(), !utf8) << name.toHex().constData();
    }
    EXPECT_EQ(Service::encodeFileName(Service::localFilePath(QUrl::fromEncoded("file:///bad/%FF"))),
              QByteArray("/bad/\xff"));
    EXPECT_EQ(Service::localFilePath(QUrl::fromLocalFile("/tmp/100%.bin")), QStringLiteral("/tmp/100%.bin"));
    // Decoding with replacement characters would look harmless but lose the original byte, and
    // encodeFileName could then no longer find the file.
    EXPECT_FALSE(Service::decodeFileName("caf\xe9").contains(QChar::ReplacementCharacter));
    // A plain text holding such a name is not turned into another name.
    EXPECT_EQ(Service::handlleStringToString(Service::decodeFileName("/tmp/caf\xe9")), QString());
}
