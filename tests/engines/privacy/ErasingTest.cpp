// What an erase may touch in a real browser profile: exactly the listed
// traces, all of what makes each of them, and nothing the listing did not show.
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyService.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"
#include "fs/CheckedReplacement.h"

#include "PrivacyFixtures.h"
#include "support/DiskUsage.h"
#include "support/MountSet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include <functional>
#include <optional>
#include <thread>

using namespace privacyfixtures;

namespace {

// Each call scans the profile afresh and returns a listing of its own. A test keeps that value,
// changes something on the disk, and hands the same value to the erase, which then has to hold to
// what was listed.
CategoryInfo listFirefox()
{
    return PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", "");
}
CategoryInfo listChrome()
{
    return PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
}

// Finds the ids by asking for each number from 0 upwards whether a row has it, and stops once as
// many are found as the table has rows. The result is therefore ascending whatever the row order,
// but the column must hold distinct integers below 1000: a larger value is left out without a
// failure, and a repeated one appears once.
QList<qint64> ids(const QString &db, const QString &table, const QString &column = "id")
{
    QList<qint64> list;
    const int n = countRows(db, table);
    for (qint64 candidate = 0; list.size() < n && candidate < 1000; ++candidate)
        if (countRows(db, table, QString("%1 = %2").arg(column).arg(candidate)) > 0)
            list.append(candidate);
    return list;
}

// A failed open is recorded but does not stop the test: the read then gives no bytes, and a text
// that does not parse gives an empty array. Seen from here, a broken file looks like one without
// logins.
QJsonArray savedLogins(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object().value("logins").toArray();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// An entry without an id becomes -1 instead of being skipped, so the result has one number per
// entry, in file order, and a test can tell whether such an entry survived.
QList<qint64> loginIds(const QString &path)
{
    QList<qint64> list;
    for (const QJsonValue &v : savedLogins(path))
        list.append(v.toObject().contains("id") ? v.toObject().value("id").toInteger() : -1);
    return list;
}

// The saved logins with one more, as the browser would save it.
QByteArray withLoginNine(const QString &path)
{
    // The file itself is not touched: the new content is only returned, and the caller decides
    // when and how it reaches the disk.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray logins = root.value("logins").toArray();
    logins.append(QJsonObject{{"id", 9}, {"hostname", "https://new.test"}});
    // The array taken from the root is a copy, so the longer one has to be put back under the same
    // key.
    root.insert("logins", logins);
    return QJsonDocument(root).toJson();
}

// Home is built anew for each test, so no test sees the profile of another. The short busy timeout
// keeps a locked database from stalling a test. As the setting is static it outlives the fixture,
// hence the value set again in TearDown.
class Erasing : public ::testing::Test
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
    void TearDown() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000)); }
    Home home;
};

} // namespace

// ---- Firefox's search history ----

TEST_F(Erasing, FirefoxSearchHistoryIsTheSearchBarsAndBookmarkKeywordsStay)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    EXPECT_EQ(titles(group(c, "Search History")), QStringList{"weather"}) << "what was typed in the search bar";
    EXPECT_EQ(titles(group(c, "Auto Fill History")), QStringList{"email"}) << "listed under one kind only";

    checkWhole(c, "Search History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        // The first part of the pair is the bytes the erase says it freed, compared with what was
        // measured on the disk; the second is the number of traces, here the single "weather"
        // entry.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_EQ(countRows(profile.places, "moz_keywords"), 1) << "the bookmark keyword is the user's own";
    // The form history table feeds both kinds listed above. The row left is the "email" one, so
    // erasing one kind must pick its rows and not empty the shared table.
    EXPECT_EQ(ids(profile.formHistory, "moz_formhistory"), QList<qint64>{5});
    EXPECT_EQ(countRows(profile.formHistory, "moz_history_to_sources"), 0) << "the entry's source link goes with it";
}

// ---- a disk that refuses the write ----

// A write the disk refused changed nothing: each kind is told as not erased,
// with the refusal's reason, none of its traces as changed, and all stay.
TEST_F(Erasing, AReadOnlyProfileIsToldNotErasedNotChanged)
{
    if (const std::string why = MountSet::unavailable(MountSet::Kind::Tmpfs); !why.empty())
        GTEST_SKIP() << why;
    const FirefoxProfile profile = makeFirefoxProfile(home);
    const QString downloads = QFileInfo(profile.downloadedFile).absolutePath();
    // The profile and the downloads on disks of their own, listed there.
    MountSet mounts;
    // The downloaded file lies outside the profile folder, so both folders need a disk that can be
    // made read-only. This is done before the listing, which must describe the files as they stand
    // on these mounts.
    for (const QString &folder : {profile.folder, downloads})
        ASSERT_TRUE(mounts.tmpfsInPlace(folder)) << folder.toStdString();
    // The category is put in a feature because changedSinceListing counts over a whole feature.
    // The reference c points into it, so whatever the erase marks on c is what gets counted; the
    // category list must not be resized while c is in use.
    FeatureInfo feature;
    feature.categoryInfo = {listFirefox()};
    CategoryInfo &c = feature.categoryInfo[0];
    // Rows of a database, the saved-logins file replaced, storage folders
    // and a downloaded file removed.
    const QStringList kinds{"Cookies", "Visit History", "Login History", "HTML5 Local Storage", "Downloaded Files"};
    // Runs parallel to kinds: entry k is the number of traces listed for kinds[k], compared again
    // after the refused erase.
    QList<qsizetype> listed;
    for (const QString &kind : kinds) {
        checkWhole(c, kind);
        listed.append(group(c, kind)->childCount());
        // A kind with nothing listed would pass the later checks without a single write being
        // tried.
        ASSERT_GT(listed.last(), 0) << kind.toStdString();
    }
    const QList<qint64> logins = loginIds(profile.logins);
    for (const QString &folder : {profile.folder, downloads})
        ASSERT_TRUE(mounts.readOnly(folder)) << folder.toStdString();

    EXPECT_EQ(PrivacyFolderInfo::cleanFirefox(c), PrivacyFolderInfo::Erased(0, 0));
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const DetailInfoRef g = group(c, kinds[k]);
        // The reason is kept per group as an errno value. The five kinds reach the disk in
        // different ways, so each of them has to report the read-only file system by itself.
        EXPECT_EQ(PrivacyInfos::failedAtErase(*g), std::optional(EROFS)) << kinds[k].toStdString();
        EXPECT_EQ(g->childCount(), listed[k]) << kinds[k].toStdString();
        EXPECT_EQ(g->state, 1) << kinds[k].toStdString() << " stays ticked for the next erase";
    }
    // A refused write must not be mistaken for a trace that changed under the erase: those are
    // told apart, and here the count of changed ones is zero though everything ticked is still
    // there.
    EXPECT_EQ(PrivacyService::changedSinceListing(feature), 0);
    EXPECT_EQ(countRows(profile.cookies, "moz_cookies"), 3);
    EXPECT_EQ(loginIds(profile.logins), logins);
    EXPECT_TRUE(QFileInfo(profile.downloadedFile).isFile());

    // Writable again, the next erase takes them and forgets the refusal.
    for (const QString &folder : {profile.folder, downloads})
        ASSERT_TRUE(mounts.readOnly(folder, false)) << folder.toStdString();
    // The same category is erased again with no new listing and no new ticks. That works because
    // the refused groups kept both their children and their ticked state.
    PrivacyFolderInfo::cleanFirefox(c);
    for (const QString &kind : kinds) {
        EXPECT_FALSE(PrivacyInfos::failedAtErase(*group(c, kind))) << kind.toStdString();
        EXPECT_EQ(group(c, kind)->childCount(), 0) << kind.toStdString();
    }
    EXPECT_EQ(countRows(profile.cookies, "moz_cookies"), 0);
}

// The saved logins on a full disk: their new content cannot be written, and
// the file stays as it was, told as not erased for want of space.
TEST_F(Erasing, SavedLoginsOnAFullDiskAreToldNotErased)
{
    if (const std::string why = MountSet::unavailable(MountSet::Kind::Tmpfs); !why.empty())
        GTEST_SKIP() << why;
    const FirefoxProfile profile = makeFirefoxProfile(home);
    FeatureInfo feature;
    feature.categoryInfo = {listFirefox()};
    CategoryInfo &c = feature.categoryInfo[0];
    checkWhole(c, "Login History");
    const qsizetype listed = group(c, "Login History")->childCount();
    ASSERT_GT(listed, 0);
    // The content is held in memory because the mount below covers the profile folder and hides
    // the file that was listed.
    const QByteArray saved = bytesOf(profile.logins);
    MountSet mounts;
    // The listing was made before this mount, so the erase meets a new file holding the same
    // entries. It still gets as far as writing, as the expected ENOSPC shows: saved logins are
    // matched by their content and not by the file that held them.
    ASSERT_TRUE(mounts.tmpfs(profile.folder));
    testsupport::writeFile(profile.logins, saved);
    {
        // Every block of the disk taken.
        QFile filler(profile.folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(64 * 1024, 'f');
        // Writes until the disk takes no more. The flush in the condition brings a refusal out at
        // the chunk that caused it instead of leaving data in the buffer of QFile. The filler is
        // closed at the end of the block but stays on the disk, so the space is still taken when
        // the erase runs.
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
    }

    PrivacyFolderInfo::cleanFirefox(c);
    const DetailInfoRef g = group(c, "Login History");
    EXPECT_EQ(PrivacyInfos::failedAtErase(*g), std::optional(ENOSPC));
    EXPECT_EQ(g->childCount(), listed);
    EXPECT_EQ(PrivacyService::changedSinceListing(feature), 0);
    // Compared byte by byte and not by ids: a file rewritten with the same logins in another
    // layout would also be a change.
    EXPECT_EQ(bytesOf(profile.logins), saved);
    EXPECT_EQ(QDir(profile.folder).entryList(QDir::Files), (QStringList{"filler", "logins.json"}))
        << "no half-written file is left";
}

// ---- what the listing could not read ----

struct HeldCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    // The same goes for the name in the other case structs below.
    const char *name;
    bool firefox;
    const char *database; // the ChromeProfile/FirefoxProfile member held during the scan
    // The title of the group as the listing gives it; it has to match exactly, since the group is
    // looked up by it.
    const char *kind;
    const char *table;
};

class AKindHeldDuringTheScan : public ::testing::TestWithParam<HeldCase>
{
protected:
    // The lock is held by the thread that runs the scan and is released only after the scan
    // returns, so waiting for it could never succeed. With a timeout of zero the scan gives up at
    // once.
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(0)); }
    void TearDown() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000)); }
};

// The database is locked for the listing alone. The erase then runs with it free and with
// everything ticked, so the rows could well be deleted; what must keep them is that the listing
// never showed them.
TEST_P(AKindHeldDuringTheScan, IsShownInUseAndNeverErased)
{
    const HeldCase c = GetParam();
    Home home;
    QString path;
    if (c.firefox) {
        const FirefoxProfile p = makeFirefoxProfile(home);
        // A name other than the one compared here falls back to the cookies, so a case for another
        // database needs a branch of its own.
        path = QString(c.database) == "places" ? p.places : p.cookies;
    } else {
        const ChromeProfile p = makeChromeProfile(home);
        path = QString(c.database) == "logins" ? p.logins : p.cookies;
    }
    const int before = countRows(path, c.table);
    // With an empty table, the equal counts at the end would prove nothing.
    ASSERT_GT(before, 0);
    CategoryInfo category;
    {
        // The lock lives for this block only. It must be gone before the erase, or the lock and
        // not the listing could be what saves the rows.
        Lock lock(path);
        category = c.firefox ? listFirefox() : listChrome();
    }
    const DetailInfoRef held = group(category, c.kind);
    EXPECT_TRUE(PrivacyInfos::isHeldByBrowser(*held));
    EXPECT_TRUE(held->children.isEmpty());

    // The browser box ticked: every group of the browser is checked.
    for (const DetailInfoRef &g : category.details)
        checkWhole(category, g->title);
    // Ticks the browser itself on top of its groups, the widest choice a user can make, so that no
    // missing tick explains why the rows stay.
    category.state = 1;
    if (c.firefox)
        PrivacyFolderInfo::cleanFirefox(category);
    else
        PrivacyFolderInfo::cleanChrome(category);
    EXPECT_EQ(countRows(path, c.table), before) << "nothing that was not listed is erased";
}

// Two databases per browser. The visits of Firefox are counted in moz_historyvisits, which lies in
// the places database and not in one named after the kind.
INSTANTIATE_TEST_SUITE_P(Kinds, AKindHeldDuringTheScan,
                         ::testing::Values(HeldCase{"chrome_logins", false, "logins", "Login History", "logins"},
                                           HeldCase{"chrome_cookies", false, "cookies", "Cookies", "cookies"},
                                           HeldCase{"firefox_cookies", true, "cookies", "Cookies", "moz_cookies"},
                                           HeldCase{"firefox_visits", true, "places", "Visit History",
                                                    "moz_historyvisits"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Erasing, SavedLoginsAddedAfterTheListingStay)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    ASSERT_EQ(group(c, "Login History")->children.size(), 3);
    // The argument is worked out before writeFile is entered, so the old content has been read in
    // full by the time the same path is written.
    testsupport::writeFile(profile.logins, withLoginNine(profile.logins));

    checkWhole(c, "Login History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    }
    // Four entries were in the file at first: the three listed ones and one without an id, which
    // the listing did not show. With login 9 added there are five, three go, and the two unlisted
    // ones remain in their order.
    EXPECT_EQ(loginIds(profile.logins), (QList<qint64>{-1, 9})) << "only the listed entries went";
}

// Firefox saving its logins (a new file renamed over the old) after the
// erase read them: its save stands whole, nothing listed was erased, and
// the end tells the checked logins as changed.
TEST_F(Erasing, SavedLoginsFirefoxSavedWhileTheyWereErasedStayAndAreTold)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    // Ticks the first and the third of three logins. The one left unticked is there to show that
    // the count of changed traces at the end takes in ticked ones only.
    check(c, "Login History", {0, 2});
    const QList<qint64> before = loginIds(profile.logins);
    const QByteArray saved = withLoginNine(profile.logins);
    // Puts the browser's save between two steps of the erase, which no timing could do reliably:
    // when the new content has been written, the hook swaps the real file. The step and the path
    // are both checked because the hook is called for other steps too, and the swap must happen
    // for this file alone.
    CheckedReplacement::setHookForTesting([&](CheckedReplacement::Step step, const QByteArray &path) {
        if (step != CheckedReplacement::Step::Written || !path.endsWith("/logins.json"))
            return;
        testsupport::writeFile(profile.logins + ".tmp", saved);
        // The rename puts a different file under the same name, as the browser does, so the erase
        // cannot notice it by looking at the file it had read. It has to look again at what the
        // name now leads to.
        ASSERT_EQ(::rename(QFile::encodeName(profile.logins + ".tmp").constData(),
                           QFile::encodeName(profile.logins).constData()),
                  0);
    });
    const PrivacyFolderInfo::Erased erased = PrivacyFolderInfo::cleanFirefox(c);
    // The hook is static and refers to local variables of this test, so it must be taken out
    // before they go out of scope; a later replacement would otherwise call into dead references.
    CheckedReplacement::setHookForTesting({});
    EXPECT_EQ(erased.second, 0);
    EXPECT_EQ(loginIds(profile.logins), before + QList<qint64>{9}) << "Firefox's save stands whole";
    EXPECT_EQ(group(c, "Login History")->children.size(), 3);
    FeatureInfo cleaned;
    cleaned.categoryInfo = {c};
    // The two ticked logins, 0 and 2, count as changed. The third is still listed too, but nobody
    // asked for it to be erased.
    EXPECT_EQ(PrivacyService::changedSinceListing(cleaned), 2);
    // Names that begin with a dot are left out of a QDir listing unless QDir::Hidden is given, so
    // without that flag this check would pass even with a file left behind.
    EXPECT_EQ(QDir(profile.folder).entryList({".zentidy-*"}, QDir::Hidden | QDir::Files), QStringList());
}

// ---- Chrome rows are named by their own row ---

struct TwinCase {
    const char *name;
    const char *kind;
    // The marker may occur more than once, as in the cookie case, where one time fills three
    // columns.
    const char *sql;        // adds a row at the time %1
    // Counted from the day set in the test, noon UTC on 1 May 2023: 1 stands for 12:00:01. It has
    // to hit the time of an existing row exactly, or there is no twin and the case checks nothing.
    qint64 secondsAfterDay; // the time of an existing row
    const char *title;      // the item checked: the added row
    const char *file;       // "history" or "cookies"
    const char *table;
    // An SQL condition that must match exactly one row after the erase.
    const char *survivor; // the row whose time it shares, still there afterwards
};

class AChromeRowWithATwinTime : public ::testing::TestWithParam<TwinCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

// Two rows share one time and only one of them is ticked. An erase that deleted by time would take
// both, leaving the table two rows shorter; one that picked the wrong twin would fail the survivor
// check. The two counts at the end rule out both.
TEST_P(AChromeRowWithATwinTime, IsErasedAloneByItsRowId)
{
    const TwinCase c = GetParam();
    Home home;
    const ChromeProfile profile = makeChromeProfile(home);
    const QString path = QString(c.file) == "history" ? profile.history : profile.cookies;
    const QDateTime day(QDate(2023, 5, 1), QTime(12, 0), QTimeZone::utc());
    // QString::arg replaces every occurrence of the marker, so a single call fills all the time
    // columns with the same value.
    runSql(path, QString(c.sql).arg(chromeTime(day.addSecs(c.secondsAfterDay))));
    // Counted after the twin was added, so the expected result is one row less than this and not
    // the row count of the fresh profile.
    const int before = countRows(path, c.table);
    CategoryInfo category = listChrome();
    const qsizetype position = titles(group(category, c.kind)).indexOf(c.title);
    // indexOf gives -1 for a title that is not listed; the test stops here so that this is never
    // passed on as a position to tick.
    ASSERT_GE(position, 0);
    check(category, c.kind, {position});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(category); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_EQ(countRows(path, c.table), before - 1);
    EXPECT_EQ(countRows(path, c.table, c.survivor), 1);
}

// The cookie statement names no columns, so its values follow the column order of the fixture's
// table. A column added there needs a value here as well, or SQLite refuses the insert.
INSTANTIATE_TEST_SUITE_P(
    Rows, AChromeRowWithATwinTime,
    ::testing::Values(TwinCase{"cookie", "Cookies",
                               "insert into cookies select %1, '.d.test', '', 'w', 'v', x'', '/', 0, 1, 0,"
                               " %1, 0, 1, 1, 0, 2, 443, %1, 0, 0;",
                               1, ".d.test", "cookies", "cookies", "host_key = '.b.test'"},
                      TwinCase{"visit", "Visit History", "insert into visits(id, url, visit_time) values(14, 3, %1);",
                               0, "cats - Search", "history", "visits", "id = 10"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a row that changed after the listing is no longer the one listed ----

struct ChangedCase {
    const char *name;
    const char *kind;
    const char *file; // "history" or "cookies"
    const char *table;
    const char *change; // rewrites a value the listing kept of every row
};

class AChromeRowChangedAfterTheListing : public ::testing::TestWithParam<ChangedCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }

    // The order of these three members matters: they are initialised as declared, the profile is
    // made inside the home, and the path is taken from the profile.
    Home home;
    const ChromeProfile profile = makeChromeProfile(home);
    // The database of the case's kind.
    const QString path = QString(GetParam().file) == "history" ? profile.history : profile.cookies;
};

// The change is applied to the whole table, so it does not matter which row stands first in the
// listing. The row keeps its id and differs in one stored value: an erase that went by the id
// alone would delete it.
TEST_P(AChromeRowChangedAfterTheListing, StaysAndIsNotCounted)
{
    const ChangedCase c = GetParam();
    CategoryInfo category = listChrome();
    ASSERT_FALSE(titles(group(category, c.kind)).isEmpty());
    check(category, c.kind, {0});
    const int before = countRows(path, c.table);
    runSql(path, c.change);
    // No trace and no bytes either: an erase that matches no row must not claim any space.
    EXPECT_EQ(PrivacyFolderInfo::cleanChrome(category), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_EQ(countRows(path, c.table), before);
}

INSTANTIATE_TEST_SUITE_P(Changes, AChromeRowChangedAfterTheListing,
                         ::testing::Values(ChangedCase{"visit", "Visit History", "history", "visits",
                                                       "update visits set visit_time = visit_time + 1;"},
                                           ChangedCase{"cookie", "Cookies", "cookies", "cookies",
                                                       "update cookies set creation_utc = creation_utc + 1;"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A kind ticked by its own box and never opened is erased from its listed
// rows as they were: what changed since stays, listed and still ticked.
class AChromeKindTickedWhole : public AChromeRowChangedAfterTheListing
{};

TEST_P(AChromeKindTickedWhole, ErasesTheUnchangedRowsAndKeepsTheChangedOneTicked)
{
    const ChangedCase c = GetParam();
    CategoryInfo category = listChrome();
    // Asked through listedGroup, since the kind has to stay unopened until the erase has run; the
    // number of traces is known from the listing itself. After the erase, group is used to look at
    // the children.
    const qint64 listed = listedGroup(category, c.kind)->childCount();
    // One row will change and at least one other must stay as it was, or one of the two halves of
    // this test would have nothing to check.
    ASSERT_GT(listed, 1);
    checkWhole(category, c.kind);
    const int before = countRows(path, c.table);
    runSql(path, c.change);
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(category); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, int(listed - 1)));
    }
    // Traced for the cookies: 3 are listed, 1 is changed and 2 are erased, so the table goes from
    // 3 rows to 1. For the visits, 4 are listed, 3 go and 1 stays.
    EXPECT_EQ(countRows(path, c.table), before - (listed - 1));
    const DetailInfoRef kind = group(category, c.kind);
    ASSERT_EQ(kind->children.size(), 1) << "the changed row is still listed";
    EXPECT_EQ(kind->children[0]->state, 1);
    EXPECT_EQ(kind->state, 1);
    // The child, the group's tick and the group's total are separate values. They have to agree
    // after a partial erase, or the list would show a number that no longer fits its rows.
    EXPECT_EQ(kind->childrenInfos.totalNumber, 1);
    FeatureInfo cleaned;
    cleaned.categoryInfo = {category};
    EXPECT_EQ(PrivacyService::changedSinceListing(cleaned), 1) << "what the end tells of it";
}

// These statements change the row with the smallest id alone, unlike the ones of the suite above,
// which rewrite the table. The other rows have to stay erasable.
INSTANTIATE_TEST_SUITE_P(
    Changes, AChromeKindTickedWhole,
    ::testing::Values(
        ChangedCase{"visits", "Visit History", "history", "visits",
                    "update visits set visit_time = visit_time + 1 where id = (select min(id) from visits);"},
        ChangedCase{"cookies", "Cookies", "cookies", "cookies",
                    "update cookies set creation_utc = creation_utc + 1"
                    " where rowid = (select min(rowid) from cookies);"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- history leaves no page behind ----

TEST_F(Erasing, FirefoxHistoryTakesThePagesNothingElseNames)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    ASSERT_EQ(group(c, "Visit History")->children.size(), 4);
    checkWhole(c, "Visit History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        // Counts the four visits. The pages, origins, input history and icons that go with them
        // are consequences of the erase and are not reported as traces of their own.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 4));
    }

    EXPECT_EQ(countRows(profile.places, "moz_historyvisits"), 0);
    // The profile has pages 1 to 6. Pages 1 and 4 were held by their visits alone and go; each of
    // the other four is still named by something that was not ticked.
    EXPECT_EQ(ids(profile.places, "moz_places"), (QList<qint64>{2, 3, 5, 6}))
        << "kept: the keyword's page, the bookmarked page and the downloads' pages";
    EXPECT_EQ(ids(profile.places, "moz_origins"), (QList<qint64>{2, 3}));
    EXPECT_EQ(countRows(profile.places, "moz_inputhistory"), 0);
    EXPECT_EQ(countRows(profile.places, "moz_places_metadata"), 0);
    // The page survives but its visits do not, so the figures derived from them have to be brought
    // in line: a count of zero and no last visit.
    EXPECT_EQ(countRows(profile.places, "moz_places", "id = 3 and visit_count = 0 and last_visit_date is null"), 1)
        << "the bookmarked page no longer counts visits";
    EXPECT_EQ(countRows(profile.places, "moz_bookmarks"), 3);
    EXPECT_EQ(countRows(profile.places, "moz_keywords"), 1);
    // Annotations carry the downloads, a kind that was not ticked, so the erase of the visits must
    // leave the table as it was.
    EXPECT_EQ(countRows(profile.places, "moz_annos"), 5);
    // Icons lie in a database of their own, so no constraint of the places database removes them:
    // the erase has to clear both files to leave no page address behind.
    EXPECT_EQ(ids(profile.favicons, "moz_pages_w_icons"), QList<qint64>{2});
    EXPECT_EQ(ids(profile.favicons, "moz_icons"), QList<qint64>{2});
}

TEST_F(Erasing, FirefoxPageWithVisitsLeftStays)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    const DetailInfoRef visits = group(c, "Visit History");
    // Takes the first visit titled "Mozilla" as the newest, which rests on the listing putting the
    // latest visit first. The value kept is findex, the position that check expects, and not the
    // id of a row.
    qint64 newest = -1;
    for (const DetailInfoRef &v : visits->children)
        if (v->title == "Mozilla" && newest < 0)
            newest = v->findex;
    check(c, "Visit History", {newest});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    // The visits are 100 to 103 and 101 went. Page 1 had two visits, so it stays with a count of
    // 1, and its origin stays because the page still names it.
    EXPECT_EQ(ids(profile.places, "moz_historyvisits"), (QList<qint64>{100, 102, 103}));
    EXPECT_EQ(countRows(profile.places, "moz_places", "id = 1 and visit_count = 1"), 1);
    EXPECT_EQ(countRows(profile.places, "moz_origins", "id = 1"), 1);
}

TEST_F(Erasing, ChromeHistoryTakesThePagesNothingElseNames)
{
    const ChromeProfile profile = makeChromeProfile(home);
    CategoryInfo c = listChrome();
    ASSERT_EQ(group(c, "Visit History")->children.size(), 4);
    checkWhole(c, "Visit History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 4));
    }
    EXPECT_EQ(countRows(profile.history, "visits"), 0);
    EXPECT_EQ(ids(profile.history, "urls"), (QList<qint64>{1, 2, 3}))
        << "kept: the bookmarked page and the pages of search terms";
    // The bookmark that keeps this page is in a separate file and not in the history database. The
    // page stays, but its count has to follow the deleted visits down to zero.
    EXPECT_EQ(countRows(profile.history, "urls", "id = 1 and visit_count = 0"), 1);
    EXPECT_EQ(countRows(profile.history, "visit_source"), 0);
    EXPECT_EQ(countRows(profile.history, "segments"), 0);
    EXPECT_EQ(countRows(profile.history, "segment_usage"), 0);
    EXPECT_EQ(countRows(profile.history, "keyword_search_terms"), 2);

    // Then the search terms: their pages, visited no more, go too.
    CategoryInfo again = listChrome();
    checkWhole(again, "Search History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(again); });
        // Two terms are counted. Their pages 2 and 3 are deleted as well but not reported, in the
        // same way as the pages of the visits above.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    EXPECT_EQ(ids(profile.history, "urls"), QList<qint64>{1}) << "the bookmarked page stays";
}

// ---- Firefox downloads, storage and logins as the browser shows them ----

TEST_F(Erasing, FirefoxDownloadsAreListedOnceByFileNameAndGoWhole)
{
    const FirefoxProfile profile = makeFirefoxProfile(home);
    CategoryInfo c = listFirefox();
    const DetailInfoRef downloads = group(c, "Downloads History");
    QStringList names = titles(downloads);
    // Sorted for the comparison only, so that the test does not depend on the order in which
    // downloads are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"my file.tar", "old.iso"}));
    // The check above has shown that there are exactly two entries, so the one that is not at 0
    // must be at 1.
    qint64 position = downloads->children[0]->title == "old.iso" ? 0 : 1;
    check(c, "Downloads History", {position});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        // One download is made of several annotation rows and a page, yet it counts as one trace.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_EQ(countRows(profile.places, "moz_annos", "place_id = 6"), 0) << "its file address and its details";
    EXPECT_EQ(countRows(profile.places, "moz_annos", "place_id = 5"), 2);
    // The annotation table is shared with bookmarks: deleting by the type of table and not by the
    // page would take the user's note too.
    EXPECT_EQ(countRows(profile.places, "moz_annos", "content = 'my bookmark note'"), 1);
    EXPECT_EQ(ids(profile.places, "moz_places"), (QList<qint64>{1, 2, 3, 4, 5})) << "the download's lone page went";
}

TEST_F(Erasing, FirefoxSiteStorageWeighsItsContents)
{
    makeFirefoxProfile(home);
    const CategoryInfo c = listFirefox();
    const DetailInfoRef storage = group(c, "HTML5 Local Storage");
    ASSERT_EQ(titles(storage), (QStringList{"https+++one.test", "https+++two.test"}));
    // A storage entry is a folder, so its size has to be gathered from the files inside it, and
    // the group's size is the sum over its folders: 700 + 70 = 770.
    EXPECT_EQ(storage->children[0]->size, 700);
    EXPECT_EQ(storage->children[1]->size, 70);
    EXPECT_EQ(storage->size, 770);
}

// ---- what the erase gives back ----

struct FreedCase {
    const char *name;
    // The call also creates the profile, so it has to come before the listing; the path it returns
    // is where the test adds files of its own.
    std::function<QString(const Home &)> storageEntry; // a listed storage folder of a fresh profile
    std::function<CategoryInfo()> list;
    PrivacyFolderInfo::Erased (*clean)(CategoryInfo &);
};

// GoogleTest finds this overload by its argument and prints the case by name. Without it, a struct
// it cannot print would appear as raw bytes.
void PrintTo(const FreedCase &freedCase, std::ostream *out)
{
    *out << freedCase.name;
}

class AnErase : public ::testing::TestWithParam<FreedCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
    void TearDown() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000)); }
    Home home;
};

// Rows leave a database without shrinking it, a file with another name
// elsewhere stays on the disk, a sparse file holds only its written blocks:
// the figure is what `du` sees leave the home, not what the list showed.
TEST_P(AnErase, CountsTheBytesThatLeftTheDisk)
{
    const QString entry = GetParam().storageEntry(home);
    // The file is 67108864 bytes long (64 << 20) but has 4096 bytes of data written, so its length
    // and its disk use lie far apart.
    testsupport::writeSparse(entry + "/sparse.bin", 64 << 20, 4096);
    // The file is kept inside the home on purpose: its blocks are counted both before and after
    // the erase, so removing its second name frees none of its 1 MiB.
    const QString elsewhere = home.root() + "/kept.bin";
    testsupport::writeFile(elsewhere, QByteArray(1 << 20, 'k'));
    testsupport::hardLink(elsewhere, entry + "/linked.bin");
    // Listed after the two files were added, since the erase is bound to what the listing saw.
    CategoryInfo c = GetParam().list();
    for (const char *kind : {"Visit History", "Cookies", "Login History", "HTML5 Local Storage"})
        checkWhole(c, kind);
    // The listed size is a sum of lengths, over 65 MiB here. It makes sure that a figure copied
    // from the list would be plainly wrong in the last check.
    ASSERT_GT(group(c, "HTML5 Local Storage")->size, (64 << 20) + (1 << 20)) << "listed by length";

    const qint64 before = testsupport::usedBytes(home.root());
    const PrivacyFolderInfo::Erased erased = GetParam().clean(c);
    const qint64 after = testsupport::usedBytes(home.root());

    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(QFileInfo(elsewhere).isFile());
    // The four visits alone would give 4, so a larger number shows that other kinds were erased
    // and counted too.
    EXPECT_GT(erased.second, 4);
    EXPECT_GE(before - after, 4096) << "at least the sparse file's data went";
    EXPECT_EQ(erased.first, before - after);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, AnErase,
    ::testing::Values(FreedCase{"Chrome", [](const Home &h) { return makeChromeProfile(h).localStorage + "/leveldb"; },
                                listChrome, &PrivacyFolderInfo::cleanChrome},
                      FreedCase{"Firefox",
                                [](const Home &h) { return makeFirefoxProfile(h).storage + "/https+++one.test"; },
                                listFirefox, &PrivacyFolderInfo::cleanFirefox}),
    [](const auto &info) { return std::string(info.param.name); });

// A database in write-ahead mode left its log files behind; the erase's
// connection, the last to close, takes them with it.
TEST_F(Erasing, ADatabaseCountsTheLogFilesItsCloseRemoved)
{
    const ChromeProfile profile = makeChromeProfile(home);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(profile.cookies.toUtf8().constData(), &db), SQLITE_OK);
    // The journal mode is stored in the database file, so it outlasts this connection and the
    // erase will also open the file in write-ahead mode.
    EXPECT_EQ(sqlite3_exec(db, "pragma journal_mode = wal;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Closing the last connection above has already removed the log files, so they are put back by
    // hand, as if a browser had left them. The log is empty, hence there is nothing in it to
    // replay.
    testsupport::writeFile(profile.cookies + "-shm", QByteArray(32768, '\0'));
    testsupport::writeFile(profile.cookies + "-wal", QByteArray());
    CategoryInfo c = listChrome();
    checkWhole(c, "Cookies");
    // Measured before countRows runs: that opens the database again and could create and remove
    // log files of its own, which would blur the figure.
    const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
    EXPECT_EQ(countRows(profile.cookies, "cookies"), 0);
    EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    EXPECT_GE(erased.leftDisk, 32768) << "the shared-memory file went";
}

TEST_F(Erasing, ALoginWithoutFormAddressIsTitledByItsHost)
{
    makeFirefoxProfile(home);
    const CategoryInfo c = listFirefox();
    // Lists are compared position by position, so the order of the entries is checked along with
    // their titles.
    EXPECT_EQ(titles(group(c, "Login History")),
              (QStringList{"https://one.test", "https://three.test", "https://http-auth.test"}));
}

// ---- a running browser ----

struct RunningCase {
    const char *name;
    // Chooses between the two browsers throughout a test: the fixture, the mark, the listing, the
    // erase and the table that is counted. The struct serves both suites about running browsers.
    bool firefox;
};

class ARunningBrowser : public ::testing::TestWithParam<RunningCase>
{};

// The mark is a symbolic link whose target is plain text that ends in a process id. The test uses
// its own id, a process certain to be alive, so the mark cannot be taken for one left by a browser
// that has ended.
TEST_P(ARunningBrowser, IsToldAtOnceForEveryKindAndNothingIsErased)
{
    Home home;
    QString lockPath;
    QString target;
    QString cookies;
    if (GetParam().firefox) {
        const FirefoxProfile p = makeFirefoxProfile(home);
        lockPath = p.folder + "/lock";
        target = QString("127.0.0.1:+%1").arg(getpid());
        cookies = p.cookies;
    } else {
        const ChromeProfile p = makeChromeProfile(home);
        lockPath = p.support + "/SingletonLock";
        target = QString("somehost-%1").arg(getpid());
        cookies = p.cookies;
    }
    // The target is not a path that exists. The link is created dangling, and the code under test
    // has to read it without following it.
    ASSERT_EQ(symlink(target.toUtf8().constData(), lockPath.toUtf8().constData()), 0);
    // No database is locked: only the browser's own mark tells that it runs.
    CategoryInfo c = GetParam().firefox ? listFirefox() : listChrome();
    // All groups are checked, not just those read from a database: files and folders could be
    // listed perfectly well, but they too must wait until the browser is closed.
    for (const DetailInfoRef &g : c.details) {
        EXPECT_TRUE(PrivacyInfos::isHeldByBrowser(*g)) << g->title.toStdString();
        EXPECT_TRUE(g->children.isEmpty()) << g->title.toStdString();
        checkWhole(c, g->title);
    }
    c.state = 1;
    if (GetParam().firefox)
        PrivacyFolderInfo::cleanFirefox(c);
    else
        PrivacyFolderInfo::cleanChrome(c);
    EXPECT_EQ(countRows(cookies, GetParam().firefox ? "moz_cookies" : "cookies"), 3);
}

INSTANTIATE_TEST_SUITE_P(Browsers, ARunningBrowser,
                         ::testing::Values(RunningCase{"chrome", false}, RunningCase{"firefox", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// How many descriptors of this process have the file open.
int openedHere(const QString &path)
{
    // The links in /proc/self/fd show resolved paths, so the path is resolved the same way before
    // comparing. The file has to exist, as canonicalFilePath gives an empty string otherwise.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // The folder covers the whole process, which lets one thread see that another has opened a
    // file. Log or journal files beside the database have other paths and are not counted.
    const QDir fds("/proc/self/fd");
    for (const QString &name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            ++count;
    return count;
}

// A profile, the mark its browser leaves when it starts, and the tables of
// its cookies and visits.
struct StartingBrowser {
    // Filled by position in the two functions below. All six are strings, so two of them swapped
    // would still compile.
    QString lock, lockTarget, cookies, cookieTable, history, visitTable;

    // Creates the profile but not the mark: it only says where the mark would be and what it would
    // point to, so the test can choose the moment when the browser starts.
    static StartingBrowser firefox(const Home &home)
    {
        const FirefoxProfile p = makeFirefoxProfile(home);
        return {p.folder + "/lock", QString("127.0.0.1:+%1").arg(getpid()), p.cookies, "moz_cookies", p.places,
                "moz_historyvisits"};
    }
    static StartingBrowser chrome(const Home &home)
    {
        const ChromeProfile p = makeChromeProfile(home);
        return {p.support + "/SingletonLock",
                QString("somehost-%1").arg(getpid()),
                p.cookies,
                "cookies",
                p.history,
                "visits"};
    }
};

class ABrowserStartingWhileTheEraseWaits : public ::testing::TestWithParam<RunningCase>
{
protected:
    // Long enough that the erase waits for the database, not gives up on it.
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::seconds(60)); }
    void TearDown() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000)); }
};

// The browser starts while the erase waits for a database's write lock
// (the browser itself holding it at its start): once the lock is taken the
// browser is found running, and that kind is left whole and told, as every
// kind after it; what was erased before it stays erased.
TEST_P(ABrowserStartingWhileTheEraseWaits, LeavesTheWaitingKindWhole)
{
    Home home;
    const StartingBrowser b = GetParam().firefox ? StartingBrowser::firefox(home) : StartingBrowser::chrome(home);
    CategoryInfo c = GetParam().firefox ? listFirefox() : listChrome();
    // The two kinds lie in different databases, and the erase reaches the visits first. With only
    // the cookies locked, one kind is finished before the browser starts and the other is not.
    checkWhole(c, "Visit History");
    checkWhole(c, "Cookies");
    ASSERT_EQ(countRows(b.cookies, b.cookieTable), 3);
    ASSERT_GT(countRows(b.history, b.visitTable), 0);

    // An optional, so that the lock can be released in the middle of the test and not at the end
    // of the scope.
    std::optional<Lock> held;
    held.emplace(b.cookies);
    // The starting point for the wait below: the one descriptor is the lock's own, the connections
    // of countRows being closed again. A second one can then only come from the erase.
    ASSERT_EQ(openedHere(b.cookies), 1);
    // The erase needs a thread of its own because it blocks on the lock held here. It works on c
    // by reference, so this thread must leave c alone until the join.
    std::thread erase([&] {
        if (GetParam().firefox)
            PrivacyFolderInfo::cleanFirefox(c);
        else
            PrivacyFolderInfo::cleanChrome(c);
    });
    // The erase has opened the cookies to write them: it waits for the lock.
    const bool waiting = testsupport::spinUntil([&] { return openedHere(b.cookies) == 2; }, std::chrono::seconds(30));
    // An expectation and not an assertion: an assertion would return from the test with the thread
    // still joinable, and destroying such a thread ends the whole process.
    EXPECT_TRUE(waiting) << "the erase never reached the cookies";
    if (waiting) {
        // The mark is made while the lock is still held. The erase therefore gets the lock only
        // when the browser already counts as running, and a check made before the wait would have
        // missed it.
        EXPECT_EQ(symlink(b.lockTarget.toUtf8().constData(), b.lock.toUtf8().constData()), 0);
    }
    // Has to come before the join, or this thread would wait for an erase that is itself waiting
    // for the lock until its timeout runs out.
    held.reset();
    erase.join();

    EXPECT_EQ(countRows(b.cookies, b.cookieTable), 3) << "the kind the erase waited on";
    EXPECT_EQ(countRows(b.history, b.visitTable), 0) << "erased before the browser started";
    const DetailInfoRef cookieGroup = listedGroup(c, "Cookies");
    // Told by a state of its own, apart from isHeldByBrowser: the kind was listed in full, so its
    // children and its tick are kept for another try, where a held kind has none to show.
    EXPECT_TRUE(PrivacyInfos::wasRunningAtErase(*cookieGroup));
    EXPECT_EQ(cookieGroup->state, 1) << "still ticked";
    EXPECT_EQ(cookieGroup->childCount(), 3);
    EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*listedGroup(c, "Visit History")));
}

INSTANTIATE_TEST_SUITE_P(Browsers, ABrowserStartingWhileTheEraseWaits,
                         ::testing::Values(RunningCase{"chrome", false}, RunningCase{"firefox", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a downloaded file is erased only as the file that was listed ----

struct ChangeCase {
    const char *name;
    bool firefox;
    // Receives the path of the downloaded file and alters it on the disk between the listing and
    // the erase.
    std::function<void(const QString &)> change;
};

class ADownloadedFileChangedAfterTheListing : public ::testing::TestWithParam<ChangeCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

TEST_P(ADownloadedFileChangedAfterTheListing, IsKeptAndStaysListed)
{
    const ChangeCase c = GetParam();
    Home home;
    const QString file = c.firefox ? makeFirefoxProfile(home).downloadedFile : makeChromeProfile(home).downloadedFile;
    CategoryInfo category = c.firefox ? listFirefox() : listChrome();
    ASSERT_EQ(group(category, "Downloaded Files")->children.size(), 1);
    c.change(file);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Read after the change, so the comparison at the end shows that the altered file was left as
    // it is, and not merely that some file is still there.
    const QByteArray bytes = before.readAll();
    before.close();

    checkWhole(category, "Downloaded Files");
    const auto erased =
        c.firefox ? PrivacyFolderInfo::cleanFirefox(category) : PrivacyFolderInfo::cleanChrome(category);
    EXPECT_EQ(erased, PrivacyFolderInfo::Erased(0, 0));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(group(category, "Downloaded Files")->children.size(), 1);
}

namespace {

// Four bytes longer: the size alone tells that this is no longer the listed file.
void grow(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
}

// Another file of the same size in its place, last written earlier.
void replace(const QString &path)
{
    // The size has to be read while the old file is still there.
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(QFile::remove(path));
    testsupport::writeFile(path, QByteArray(size, 'x'));
    // With the size unchanged and the time set 30 days back, neither a comparison of sizes nor a
    // test for "modified since the listing" would notice the swap; the erase has to compare for
    // equality with what was listed.
    testsupport::setModified(path, QDateTime::currentDateTimeUtc().addDays(-30));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Changes, ADownloadedFileChangedAfterTheListing,
                         ::testing::Values(ChangeCase{"chrome_grown", false, grow},
                                           ChangeCase{"chrome_replaced", false, replace},
                                           ChangeCase{"firefox_grown", true, grow},
                                           ChangeCase{"firefox_replaced", true, replace}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- profiles of other versions lack some tables ----

struct LayoutCase {
    const char *name;
    bool firefox;
    // Run before the listing, so both the scan and the erase meet the reduced layout.
    const char *drop; // statements run on the history database first
};

class AHistoryEraseOnAnotherLayout : public ::testing::TestWithParam<LayoutCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

TEST_P(AHistoryEraseOnAnotherLayout, StillTakesTheVisitsAndTheirLonePages)
{
    const LayoutCase c = GetParam();
    Home home;
    QString history;
    QString pages;
    if (c.firefox) {
        const FirefoxProfile p = makeFirefoxProfile(home);
        history = p.places;
        pages = "moz_places";
        // The icon database is removed altogether, as the bookmarks file is for Chrome below, so
        // every case also covers a missing companion file besides the missing tables.
        QFile::remove(p.favicons);
    } else {
        const ChromeProfile p = makeChromeProfile(home);
        history = p.history;
        pages = "urls";
        QFile::remove(p.bookmarks);
    }
    runSql(history, c.drop);
    CategoryInfo category = c.firefox ? listFirefox() : listChrome();
    checkWhole(category, "Visit History");
    const auto erased =
        c.firefox ? PrivacyFolderInfo::cleanFirefox(category) : PrivacyFolderInfo::cleanChrome(category);
    // The same four visits as with the full layout: a missing table may drop its own clean-up step
    // but must not make the whole erase fail.
    EXPECT_EQ(erased.second, 4);
    EXPECT_EQ(countRows(history, c.firefox ? "moz_historyvisits" : "visits"), 0);
    // This page was held by its visits alone, so it goes under each layout. The other pages are
    // not checked, because what kept them may be among the dropped tables.
    EXPECT_EQ(countRows(history, pages, "url like 'https://gone.test/%'"), 0) << "the page nothing names";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AHistoryEraseOnAnotherLayout,
    ::testing::Values(
        LayoutCase{"firefox_without_keywords_input_or_metadata", true,
                   "drop table moz_keywords; drop table moz_inputhistory; drop table moz_places_metadata;"},
        LayoutCase{"firefox_without_origins", true, "drop table moz_origins;"},
        LayoutCase{"chrome_without_sources_segments_or_terms", false,
                   "drop table visit_source; drop table segments; drop table segment_usage;"
                   " drop table keyword_search_terms;"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a row is named again by exactly the text it held ----

struct AwkwardValue {
    const char *name;
    // Placed in the insert statement as it stands, without added quotes, so that a case can build
    // its text with char() where a literal would be hard to read. It must give the same text as
    // the value below.
    const char *sql; // the value as an SQL expression
    QString value;   // the same value as text
};

class AFormEntryWithAwkwardText : public ::testing::TestWithParam<AwkwardValue>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }

    // A profile whose form history holds a "note" of the case's text.
    static ChromeProfile profileWithNote(const Home &home)
    {
        const ChromeProfile profile = makeChromeProfile(home);
        runSql(profile.webData,
               QString("insert into autofill(name, value, value_lower, date_created) "
                       "values('note', %1, '', 13300000000);")
                   .arg(GetParam().sql));
        return profile;
    }
};

TEST_P(AFormEntryWithAwkwardText, IsListedWithItsTextAndErasedAlone)
{
    const AwkwardValue c = GetParam();
    Home home;
    const ChromeProfile profile = profileWithNote(home);
    CategoryInfo category = listChrome();
    const qsizetype position = titles(group(category, "Auto Fill History")).indexOf("note");
    ASSERT_GE(position, 0);
    const auto row = PrivacyInfos::listedRow(*group(category, "Auto Fill History")->children[position]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->first(), profile.webData);
    // The record begins with the path of the database, and the columns that name the row start at
    // position 2: the name and the value. The text has to come back unaltered here, since the
    // erase finds the row by it.
    EXPECT_EQ(row->mid(2), (QStringList{"note", c.value}));

    check(category, "Auto Fill History", {position});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(category); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_EQ(countRows(profile.webData, "autofill", "name = 'note'"), 0);
    // Together with the check above, this catches a key matched too loosely, which would take
    // other entries along with the note.
    EXPECT_EQ(countRows(profile.webData, "autofill"), 2) << "the other entries stay";
}

// Ticked whole and never opened, the kind is erased from the keys as the
// listing kept them, without a record per row.
TEST_P(AFormEntryWithAwkwardText, IsErasedByItsTextWithItsKindTickedWhole)
{
    const AwkwardValue c = GetParam();
    Home home;
    const ChromeProfile profile = profileWithNote(home);
    CategoryInfo category = listChrome();
    const qint64 listed = listedGroup(category, "Auto Fill History")->childCount();
    // The note and the two entries of the fixture; the count comes from the listing without a look
    // at the children.
    ASSERT_EQ(listed, 3);
    checkWhole(category, "Auto Fill History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(category); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    }
    // An empty table means the note was matched too: a text damaged on its way into the stored
    // keys would have left its row behind.
    EXPECT_EQ(countRows(profile.webData, "autofill"), 0);
}

// SQL text has no backslash escapes, so in the first case each backslash stands for itself on both
// sides. Other texts hold what a stored key might use for its own structure: a value that looks
// like a JSON array, and one with character 31 both inside and at its end, where splitting on it
// would yield extra parts.
INSTANTIATE_TEST_SUITE_P(
    Values, AFormEntryWithAwkwardText,
    ::testing::Values(AwkwardValue{"quotes_and_backslashes", R"('say "hi" \ \\n')", R"(say "hi" \ \\n)"},
                      AwkwardValue{"control_characters", "'a' || char(10) || 'b' || char(9) || char(1) || 'c'",
                                   QString("a\nb\t") + QChar(1) + "c"},
                      AwkwardValue{"beyond_ascii", "'Zürich ☕ 😀'", QString::fromUtf8("Zürich ☕ 😀")},
                      AwkwardValue{"a_key_of_its_own", R"('["x","y"]')", R"(["x","y"])"},
                      AwkwardValue{"unit_separators", "'a' || char(31) || 'b' || char(31)",
                                   QString("a") + QChar(0x1f) + "b" + QChar(0x1f)},
                      AwkwardValue{"empty", "''", ""}),
    [](const auto &info) { return std::string(info.param.name); });
