/*
 * Checks how rows read from browser databases become listed privacy records. The first tests feed
 * hand-made values and rows straight to the helpers for kinds, dates, keys and records, so no
 * browser files are needed there. The last suite runs the full path instead: it writes a profile
 * into a temporary home, replaces its visits by SQL, lists the browser and compares titles and
 * addresses. That suite needs the home to exist before anything is written or listed, and it
 * shares a cookie store and a database timeout with the rest of the process.
 */
#include "engines/privacy/CookieStore.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

using BowserList = PrivacyInfos::BowserList;
using Row = PrivacyInfos::Row;

// The lookup is exact: a singular form or a lower-case first letter gives no kind, so a caller has
// to handle an empty result.
TEST(PrivacyKinds, TitlesInKindOrderAndOnlyExactTitlesMakeAKind)
{
    EXPECT_EQ(PrivacyInfos::allValue(),
              (QStringList{"Visit History", "Downloads History", "Downloaded Files", "Search History", "Cookies",
                           "Login History", "Auto Fill History", "HTML5 Local Storage"}));
    EXPECT_EQ(PrivacyInfos::fromRawValue("Cookies"), BowserList::Cookie);
    EXPECT_EQ(PrivacyInfos::fromRawValue("Cookie"), std::nullopt);
    EXPECT_EQ(PrivacyInfos::fromRawValue("cookies"), std::nullopt);
}

struct DateCase {
    const char *name;
    std::optional<const char *> value; // nothing: the row has no time column
    // Ticks per second of the stored time: 1000000 for microseconds, 1 for seconds.
    qint64 unit;
    // Seconds taken off after the division by the unit, to reach a count from 1970. It is positive
    // for an epoch before 1970 and negative for a later one.
    double offset;
    QDateTime expected;
};

class PrivacyDateTest : public ::testing::TestWithParam<DateCase>
{};

TEST_P(PrivacyDateTest, EachBrowserEpochAndUnit)
{
    // A case without a value leaves the column out of the row altogether, which is not the same as
    // a column holding an empty text.
    Row row;
    if (GetParam().value)
        row.insert("t", QString::fromUtf8(*GetParam().value));
    EXPECT_EQ(PrivacyInfos::dateOf(row, "t", GetParam().unit, GetParam().offset), GetParam().expected);
}

// The last argument counts seconds after midnight. The zone is fixed to UTC so that the expected
// dates do not depend on the machine's own zone.
static QDateTime utc(int y, int m, int d, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0).addSecs(s), QTimeZone::utc());
}

// Chrome's 11644473600000000 divided by 1000000 is 11644473600, and taking off the same offset
// leaves 0, the start of 1970. Safari's 86400 minus -978307200 is 978393600, one day into 2001. A
// text is read up to its first character that is not part of the number, with leading blanks
// skipped. A unit of zero must give the distant past and not a division.
INSTANTIATE_TEST_SUITE_P(
    Browsers, PrivacyDateTest,
    ::testing::Values(DateCase{"ChromeZeroIs1601", "0", 1000000, 11644473600.0, utc(1601, 1, 1)},
                      DateCase{"ChromeEpochOf1970", "11644473600000000", 1000000, 11644473600.0, utc(1970, 1, 1)},
                      DateCase{"ChromeMissingColumnReadsOne", std::nullopt, 1000000, 11644473600.0, utc(1601, 1, 1)},
                      DateCase{"FirefoxMicroseconds", "1000000", 1000000, 0.0, utc(1970, 1, 1, 1)},
                      DateCase{"SafariZeroIs2001", "0", 1, -978307200.0, utc(2001, 1, 1)},
                      DateCase{"SafariOneDay", "86400", 1, -978307200.0, utc(2001, 1, 2)},
                      DateCase{"LeadingNumberOfAText", "  86400.0abc", 1, -978307200.0, utc(2001, 1, 2)},
                      DateCase{"NoNumberIsZero", "abc", 1, 0.0, utc(1970, 1, 1)},
                      DateCase{"UnitZeroHasNoDate", "5", 0, 0.0, scanrecords::distantPast()}),
    [](const auto &info) { return std::string(info.param.name); });

// A key has to survive the round trip because records of several columns are identified by it.
// Joining the values with bare commas would split the first one, which holds a comma itself.
TEST(PrivacyTraceKey, ValuesWithCommasAndQuotesComeBackWhole)
{
    const QStringList values{"https://a.test/x,y", "realm \"1\"", ""};
    const QString key = PrivacyInfos::traceKey(values);
    EXPECT_EQ(PrivacyInfos::traceKeyValues(key), values);
    // Texts that are not keys are refused and not split as well as may be: neither a plain comma
    // list nor brackets around bare numbers gives values.
    EXPECT_EQ(PrivacyInfos::traceKeyValues("a,b,c"), std::nullopt);
    EXPECT_EQ(PrivacyInfos::traceKeyValues("[1,2]"), std::nullopt);
}

TEST(PrivacyRows, VisitRowsTakeTitleOrAddressAndTheirOwnId)
{
    // The second row has an address with a blank and the third lacks an id column, to show that a
    // flawed row is still listed.
    const QList<Row> rows{{{"url", "https://a.test/"}, {"title", "A"}, {"t", "1"}, {"id", "7"}},
                          {{"url", "https://b.test/x y"}, {"title", ""}, {"t", "2"}, {"id", "8"}},
                          {{"url", "https://c.test/"}, {"t", "3"}}};
    const auto [items, total] =
        PrivacyInfos::getCategoryInfoList(rows, BowserList::Visit, "chrome", "url", "t", 1, 0, "id");
    ASSERT_EQ(items.size(), 3);
    // Records have no file to measure, so each counts a fixed 512 bytes: 3 * 512 = 1536.
    EXPECT_EQ(total, 1536);
    EXPECT_EQ(items[0]->title, "A");
    EXPECT_EQ(items[0]->url, QUrl("https://a.test/"));
    EXPECT_EQ(items[0]->id, "7");
    EXPECT_EQ(items[1]->title, "https://b.test/x y") << "an empty title falls back to the address";
    EXPECT_TRUE(items[1]->url.isEmpty()) << "an address with a blank is no URL";
    EXPECT_EQ(items[2]->id, std::nullopt);
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->findex, i);
        EXPECT_EQ(items[i]->size, 512);
        EXPECT_EQ(items[i]->state, 0);
        EXPECT_EQ(items[i]->description, "Visit History");
    }
}

TEST(PrivacyRows, SearchRowsWithoutNameAreUnknownAndLoginKeysKeepCommas)
{
    // The last argument names the column that holds the address, because a search's name column
    // holds the term and not a page.
    const auto [searches, searchTotal] =
        PrivacyInfos::getCategoryInfoList({{{"term", ""}, {"url", "https://s.test/?q=x"}, {"id", "3"}}},
                                          BowserList::KeyWord, "chrome", "term", "", 0, 0, "id", "url");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0]->title, "Unknown");
    EXPECT_EQ(searches[0]->url, QUrl("https://s.test/?q=x"));
    EXPECT_EQ(searchTotal, 512);

    // Three columns are named for the id, so it becomes a trace key with their values in the same
    // order. The comma in the origin must not break it into four.
    const auto [logins, loginTotal] = PrivacyInfos::getCategoryInfoList(
        {{{"origin_url", "https://a.test/p,q"}, {"signon_realm", "https://a.test/"}, {"username_value", "ann"}}},
        BowserList::Login, "chrome", "signon_realm", "date_created", 1000000, 0,
        "origin_url,signon_realm,username_value");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(PrivacyInfos::traceKeyValues(*logins[0]->id),
              (QStringList{"https://a.test/p,q", "https://a.test/", "ann"}));
}

// Rows of downloaded files are checked against the disk, so this test needs real files. Of the
// five rows, the missing file, the folder and the link drop out.
TEST(PrivacyRows, FileRowsKeepOnlyExistingRegularFilesNumberedWithoutGaps)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.path() + "/with blank.bin", QByteArray(10, 'x'));
    testsupport::writeFile(dir.path() + "/b.bin", QByteArray(20, 'x'));
    QDir().mkpath(dir.path() + "/folder");
    // The link leads to a regular file that is also listed by itself. Following it would count the
    // same 20 bytes twice and give a total of 50.
    QFile::link(dir.path() + "/b.bin", dir.path() + "/link.bin");
    // Only the first row uses the address form, whose %20 must be decoded to find the file; the
    // others are plain paths. Blanks in the temporary folder's own path are encoded too, to keep
    // the address well formed.
    const QString base = "file://" + QString(dir.path()).replace(" ", "%20");
    const QList<Row> rows{{{"p", base + "/with%20blank.bin"}},
                          {{"p", dir.path() + "/gone.bin"}},
                          {{"p", dir.path() + "/folder"}},
                          {{"p", dir.path() + "/link.bin"}},
                          {{"p", dir.path() + "/b.bin"}}};
    const auto [items, total] =
        PrivacyInfos::getCategoryInfoList(rows, BowserList::DownloadFile, "firefox", "p", "", 1, 0, "");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->title, "with blank.bin");
    EXPECT_EQ(items[0]->url, QUrl::fromLocalFile(dir.path() + "/with blank.bin"));
    EXPECT_EQ(items[1]->title, "b.bin");
    // The file stands in the fifth row, yet its index is 1: numbers count the records kept, not
    // the rows read.
    EXPECT_EQ(items[1]->findex, 1);
    EXPECT_EQ(items[1]->id, std::nullopt);
    // Files count their real sizes, 10 + 20, and not the fixed size of a history record.
    EXPECT_EQ(total, 30);
}

// A failed open has to be told by the return value alone, since the rows passed in stay as they
// were.
TEST(PrivacyDatabase, UnopenableDatabaseLeavesRowsUntouched)
{
    QTemporaryDir dir;
    QList<Row> rows{{{"kept", "1"}}};
    EXPECT_FALSE(PrivacyInfos::getDBInfo(dir.path() + "/missing.db", "select 1", rows));
    EXPECT_EQ(rows.size(), 1);
    // SQLite's default open creates a missing file, so the folder must still be empty: listing a
    // browser may not leave new databases behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Visits listed from a browser's own files, in the listing's order: each
// shows its own page's title (its address when the title is empty) and
// address, however the pages' visits interleave, when two pages share an
// address under different titles, and when (Safari) the title is the
// visit's own.
struct VisitTextsCase {
    const char *name;
    Paths::Table table;
    // Fills the current home; it has to run before the listing, which takes no home and finds the
    // files through the current paths.
    std::function<void(const privacyfixtures::Home &)> write;
    std::function<CategoryInfo()> list;
    QStringList titles;
    QStringList addresses;
};

class AListedVisit : public ::testing::TestWithParam<VisitTextsCase>
{
protected:
    void SetUp() override
    {
        // A short wait makes a locked database show up quickly and not stall the run.
        SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50));
        // The shared store is replaced by one in memory, so that listing cookies does not depend
        // on the machine's own. It is process-wide, hence the reset after each test.
        CookieStore::setSharedForTesting(std::make_shared<MemoryCookieStore>());
    }
    void TearDown() override { CookieStore::setSharedForTesting(nullptr); }
};

TEST_P(AListedVisit, ShowsItsOwnPagesTitleAndAddress)
{
    const VisitTextsCase &c = GetParam();
    // Must outlive the listing and the making of the items, since the current paths point into it
    // until it is destroyed. The table decides where the browser's files are looked for.
    const privacyfixtures::Home home(c.table);
    c.write(home);
    // A listing may leave a group's items unmade, so the group is opened here as a list would do
    // it before its children are counted.
    const auto visits = privacyfixtures::group(c.list(), "Visit History");
    ASSERT_EQ(visits->children.size(), c.titles.size());
    QStringList addresses;
    for (const auto &visit : visits->children)
        addresses.append(visit->url.toString());
    EXPECT_EQ(privacyfixtures::titles(visits), c.titles);
    EXPECT_EQ(addresses, c.addresses);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, AListedVisit,
    ::testing::Values(
        VisitTextsCase{"ChromePagesVisitedInTurn",
                       Paths::Table::Linux,
                       [](const privacyfixtures::Home &home) {
                           // Pages 1 and 2 share an address, so only the page id in each visit
                           // tells First from Second. The visits go to pages 1, 2, 3, 2, 1, 3, and
                           // the listing keeps that order. Page 3 has no title and shows its
                           // address.
                           const auto profile = privacyfixtures::makeChromeProfile(home);
                           privacyfixtures::runSql(
                               profile.history,
                               "delete from visits; delete from urls;"
                               "insert into urls values(1, 'https://same.test/', 'First', 2, 0, 1, 0),"
                               "  (2, 'https://same.test/', 'Second', 2, 0, 1, 0),"
                               "  (3, 'https://other.test/', '', 2, 0, 1, 0);"
                               "insert into visits(id, url, visit_time, transition) values"
                               "  (1, 1, 1, 1), (2, 2, 2, 1), (3, 3, 3, 1), (4, 2, 4, 1), (5, 1, 5, 1),"
                               "  (6, 3, 6, 1);");
                       },
                       [] { return PrivacyInfos::getChromeInfoList("Chrome", "chrome", ""); },
                       {"First", "Second", "https://other.test/", "Second", "First", "https://other.test/"},
                       {"https://same.test/", "https://same.test/", "https://other.test/", "https://same.test/",
                        "https://same.test/", "https://other.test/"}},
        VisitTextsCase{"FirefoxPagesVisitedInTurn",
                       Paths::Table::Linux,
                       [](const privacyfixtures::Home &home) {
                           // The visits are the same as in the Chrome case, but this listing comes
                           // out page by page: visits 1 and 5, then 2 and 4, then 3 and 6. Pages 1
                           // and 2 share the hash as well as the address, so neither can stand in
                           // for the page id.
                           const auto profile = privacyfixtures::makeFirefoxProfile(home);
                           privacyfixtures::runSql(
                               profile.places,
                               "delete from moz_historyvisits; delete from moz_places;"
                               "insert into moz_places(id, url, title, guid, url_hash) values"
                               "  (1, 'https://same.test/', 'First', 'g1', 1),"
                               "  (2, 'https://same.test/', 'Second', 'g2', 1),"
                               "  (3, 'https://other.test/', '', 'g3', 3);"
                               "insert into moz_historyvisits(id, place_id, visit_date) values"
                               "  (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 2, 4), (5, 1, 5), (6, 3, 6);");
                       },
                       [] { return PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", ""); },
                       {"First", "First", "Second", "Second", "https://other.test/", "https://other.test/"},
                       {"https://same.test/", "https://same.test/", "https://same.test/", "https://same.test/",
                        "https://other.test/", "https://other.test/"}},
        VisitTextsCase{"SafariVisitsTitledEachTheirOwn",
                       Paths::Table::MacOS,
                       [](const privacyfixtures::Home &home) {
                           // Here one page has three visits and the title belongs to the visit.
                           // The listing runs from the latest time, 20, back to 0, so the visit
                           // with a null title comes first and shows the page's address, followed
                           // by Evening and Morning.
                           const auto library = privacyfixtures::makeSafariLibrary(home);
                           privacyfixtures::runSql(library.history,
                                                   "delete from history_visits; delete from history_items;"
                                                   "insert into history_items values(1, 'https://same.test/');"
                                                   "insert into history_visits values(1, 1, 0, 'Morning'),"
                                                   "  (2, 1, 10, 'Evening'), (3, 1, 20, null);");
                       },
                       [] { return PrivacyInfos::getSafariInfoList("Safari", "safari", ""); },
                       {"https://same.test/", "Evening", "Morning"},
                       {"https://same.test/", "https://same.test/", "https://same.test/"}}),
    [](const auto &info) { return std::string(info.param.name); });
