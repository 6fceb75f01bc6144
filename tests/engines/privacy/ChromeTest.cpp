/*
 * Exercises listing and erasing of Chrome privacy data against a throwaway profile built on disk.
 * Listing yields a category of eight groups, each holding child records. A test marks records,
 * groups and the category through their state (0 unchecked, 1 wholly checked, -1 partly checked),
 * then passes the category to the eraser. The eraser edits that same tree, so later assertions
 * compare three things: the tree, the profile's databases and files, and the returned pair of
 * bytes freed and items erased. Marking has to come after listing, and the eraser acts only when
 * the category's own state is set too.
 */
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimeZone>

using namespace privacyfixtures;

// GoogleTest builds a new fixture object for each test, so rows or files erased by one test are
// present again in the next.
class ChromeTest : public ::testing::Test
{
protected:
    // Keeps the wait on a locked database down to 50 ms, so the test that holds locks during an
    // erase fails its statements quickly.
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }

    CategoryInfo list() { return PrivacyInfos::getChromeInfoList("Chrome", "chrome", ""); }

    Home home;
    // Must stay declared after home: members initialise in declaration order, and the profile is
    // built from it.
    ChromeProfile profile = makeChromeProfile(home);
};

TEST_F(ChromeTest, ListsEveryGroupWithSizesDatesAndKeys)
{
    bool progressCalled = false;
    const CategoryInfo c = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "",
                                                           [&](const QString &, qint64) { progressCalled = true; });
    EXPECT_FALSE(progressCalled);
    EXPECT_EQ(c.title, "Chrome");
    EXPECT_EQ(c.image, "chrome");
    EXPECT_EQ(c.type, CategoryKind::Clean);
    EXPECT_EQ(c.state, 0);
    ASSERT_EQ(c.details.size(), 8);
    for (qsizetype i = 0; i < 8; ++i) {
        // The index stored in a record equals its position in the list, a rule the eraser has to
        // restore whenever it removes something from the middle.
        EXPECT_EQ(c.details[i]->findex, i);
        EXPECT_EQ(c.details[i]->title, PrivacyInfos::allValue().at(i));
        EXPECT_EQ(c.details[i]->state, 0);
        EXPECT_EQ(c.details[i]->childrenInfos.totalNumber, c.details[i]->childCount());
        EXPECT_EQ(c.details[i]->childrenInfos.totalSize, c.details[i]->size);
    }

    const QDateTime day(QDate(2023, 5, 1), QTime(12, 0), QTimeZone::utc());
    // This check has to precede the group() call below, which returns the same group with its
    // children filled in; swapping them would make the list non-empty here.
    EXPECT_TRUE(listedGroup(c, "Visit History")->children.isEmpty()) << "visits wait as rows until they are needed";
    const auto visits = group(c, "Visit History");
    ASSERT_EQ(visits->children.size(), 4) << "a page visited twice is two visits";
    // Four visits at 512 bytes each give 2048. Database rows are listed at this flat size, while
    // file groups use real file sizes.
    EXPECT_EQ(visits->size, 2048);
    EXPECT_EQ(visits->children[0]->title, "Example A");
    EXPECT_EQ(visits->children[0]->date, day);
    EXPECT_EQ(PrivacyInfos::listedRow(*visits->children[0]),
              (QStringList{profile.history, "10", "1", QString::number(chromeTime(day))}))
        << "a visit is keyed by its database, its row and what the row held";
    EXPECT_EQ(visits->children[0]->kind, DetailKind::PrivacyHistory);
    EXPECT_EQ(visits->children[2]->title, "https://example.org/b c");

    const auto downloads = group(c, "Downloads History");
    // The download records include one whose file no longer exists, whereas the files group below
    // lists only report.pdf, the one still on disk.
    EXPECT_EQ(titles(downloads), (QStringList{"/nowhere/gone.zip", profile.downloadedFile}));
    EXPECT_EQ(PrivacyInfos::listedRow(*downloads->children[1])->at(1), "1");
    const auto files = group(c, "Downloaded Files");
    ASSERT_EQ(files->children.size(), 1) << "only the download whose file is still there";
    EXPECT_EQ(files->children[0]->title, "report.pdf");
    EXPECT_EQ(files->size, 1234);
    EXPECT_EQ(files->children[0]->kind, DetailKind::PrivacyDownloadFile);

    const auto searches = group(c, "Search History");
    QStringList searchTitles = titles(searches);
    // The listing order of searches is not asserted, so titles are sorted first. Comparison is by
    // character code, which puts the capital U of "Unknown" before the lower-case c.
    searchTitles.sort();
    EXPECT_EQ(searchTitles, (QStringList{"Unknown", "cats - Search"}));
    for (const auto &search : searches->children) {
        EXPECT_EQ(PrivacyInfos::listedRow(*search)->at(2), search->title == "Unknown" ? "2" : "3")
            << "a search row names its page";
        EXPECT_EQ(search->kind, DetailKind::PrivacySearch);
    }

    EXPECT_EQ(titles(group(c, "Cookies")), (QStringList{".c.test", ".b.test", ".a.test"}));
    EXPECT_EQ(group(c, "Cookies")->children[0]->date, day.addSecs(2));
    const auto logins = group(c, "Login History");
    ASSERT_EQ(logins->children.size(), 2);
    // Skipping the first two strings, database and row, leaves the values the row held. The origin
    // itself contains a comma, so this also shows that values are kept as separate strings and not
    // split on commas.
    EXPECT_EQ(PrivacyInfos::listedRow(*logins->children[0])->mid(2),
              (QStringList{"https://a.test/login,old", "https://a.test/", "ann"}));
    const auto autofill = group(c, "Auto Fill History");
    EXPECT_EQ(autofill->children[1]->date, day) << "form entries count seconds since 1601";
    EXPECT_EQ(PrivacyInfos::listedRow(*autofill->children[1])->mid(2), (QStringList{"city", "Paris, France"}));

    const auto storage = group(c, "HTML5 Local Storage");
    EXPECT_EQ(titles(storage), (QStringList{"https_a.test_0.localstorage", "leveldb"})) << "the journal is not listed";
    EXPECT_EQ(storage->children[1]->size, 300) << "a folder weighs what it holds";
    // The leveldb folder contributes 300 and the localstorage file the other 50; the unlisted
    // journal adds nothing.
    EXPECT_EQ(storage->size, 350);
}

TEST_F(ChromeTest, MissingDatabasesGiveEmptyGroupsAndNothingIsCreated)
{
    // The profile folder is recreated empty so that any file found in it at the end must come from
    // listing or erasing. SQLite by default creates a missing database when it opens one, which is
    // what the final check would catch.
    QDir(profile.folder).removeRecursively();
    QDir().mkpath(profile.folder);
    CategoryInfo c = list();
    ASSERT_EQ(c.details.size(), 8);
    for (const auto &g : c.details) {
        EXPECT_TRUE(g->children.isEmpty());
        EXPECT_EQ(g->size, 0);
    }
    // States are set by hand on every group and on the category so the eraser visits all eight
    // groups, even though none has children.
    for (const auto &g : c.details)
        g->state = 1;
    c.state = 1;
    EXPECT_EQ(PrivacyFolderInfo::cleanChrome(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_TRUE(QDir(profile.folder).isEmpty()) << "no database may be created in the profile";
}

TEST_F(ChromeTest, UncheckedCategoryIsLeftAlone)
{
    CategoryInfo c = list();
    // Only the group is marked; the category stays at 0, and that alone stops the erase.
    group(c, "Visit History")->state = 1;
    EXPECT_EQ(PrivacyFolderInfo::cleanChrome(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_EQ(countRows(profile.history, "visits"), 4);
    EXPECT_EQ(group(c, "Visit History")->children.size(), 4);
}

TEST_F(ChromeTest, WholeVisitGroupEmptiesTheVisitsTable)
{
    CategoryInfo c = list();
    checkWhole(c, "Visit History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        // The expected byte count is what measureErase saw leave the disk, not the listed estimate
        // of 2048, because the space a database gives back need not match the sizes shown for its
        // rows.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 4));
    }
    EXPECT_EQ(countRows(profile.history, "visits"), 0);
    const auto visits = group(c, "Visit History");
    EXPECT_TRUE(visits->children.isEmpty());
    EXPECT_EQ(visits->size, 0);
    EXPECT_EQ(visits->state, 0);
    EXPECT_EQ(c.state, 0);
    // The seven remaining groups add up to 7216, with visits now contributing 0.
    EXPECT_EQ(c.size, 1024 + 1234 + 1024 + 1536 + 1024 + 1024 + 350) << "the category is re-summed from its groups";
}

TEST_F(ChromeTest, OneCheckedCookieIsErasedAndTheRestRenumbered)
{
    CategoryInfo c = list();
    check(c, "Cookies", {1});
    const qint64 before = group(c, "Cookies")->size;
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_EQ(countRows(profile.cookies, "cookies"), 2);
    EXPECT_EQ(countRows(profile.cookies, "cookies", "host_key = '.b.test'"), 0);
    const auto cookies = group(c, "Cookies");
    EXPECT_EQ(titles(cookies), (QStringList{".c.test", ".a.test"}));
    // Removing .b.test from position 1 moves .a.test from index 2 to 1, so its stored index must
    // follow.
    EXPECT_EQ(cookies->children[1]->findex, 1);
    // One row of 512 goes, taking the group from 1536 to 1024.
    EXPECT_EQ(cookies->size, before - 512);
    EXPECT_EQ(cookies->childrenInfos.totalNumber, 2);
    EXPECT_EQ(cookies->state, 0);
    EXPECT_EQ(c.state, 0);
}

TEST_F(ChromeTest, LockedDatabaseErasesAndCountsNothing)
{
    CategoryInfo c = list();
    check(c, "Cookies", {1});
    checkWhole(c, "Login History");
    // One cookie of three plus a whole login group makes the category partly checked. Left at 0,
    // it would be skipped and the test would pass without ever meeting a lock.
    c.state = -1;
    {
        // Both locks live only inside this block, so they are destroyed before the row counts
        // below read the same databases.
        Lock cookies(profile.cookies);
        Lock logins(profile.logins);
        EXPECT_EQ(PrivacyFolderInfo::cleanChrome(c), PrivacyFolderInfo::Erased(0, 0));
    }
    EXPECT_EQ(countRows(profile.cookies, "cookies"), 3);
    EXPECT_EQ(countRows(profile.logins, "logins"), 2);
    EXPECT_EQ(group(c, "Cookies")->children.size(), 3);
    EXPECT_EQ(group(c, "Cookies")->size, 1536);
    EXPECT_EQ(group(c, "Cookies")->state, -1) << "the failed item stays checked";
    const auto logins = group(c, "Login History");
    EXPECT_EQ(logins->children.size(), 2) << "a failed whole group stays listed";
    EXPECT_EQ(logins->state, 1);
    EXPECT_EQ(c.state, -1);
}

TEST_F(ChromeTest, SingleSearchLoginAndFormItemsMatchTheirOwnRows)
{
    CategoryInfo c = list();
    const auto searches = group(c, "Search History");
    // Search order is not fixed, so the index is worked out: if child 0 is "Unknown", the wanted
    // one is child 1, otherwise child 0.
    check(c, "Search History", {searches->children[0]->title == "Unknown" ? 1 : 0}); // "cats - Search": url id 3
    check(c, "Login History", {0});                                                  // the origin holding a comma
    check(c, "Auto Fill History", {1});                                              // "Paris, France"
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        // One search, one login and one form entry make three; the password note removed along
        // with its login is not counted.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    }
    EXPECT_EQ(countRows(profile.history, "keyword_search_terms"), 1);
    EXPECT_EQ(countRows(profile.history, "keyword_search_terms", "url_id = 3"), 0);
    EXPECT_EQ(countRows(profile.logins, "logins"), 1);
    EXPECT_EQ(countRows(profile.logins, "logins", "origin_url = 'https://a.test/login'"), 1);
    EXPECT_EQ(countRows(profile.webData, "autofill"), 1);
    EXPECT_EQ(countRows(profile.webData, "autofill", "name = 'email'"), 1);
    EXPECT_EQ(group(c, "Login History")->children.size(), 1);
    EXPECT_EQ(PrivacyInfos::listedRow(*group(c, "Login History")->children[0])->at(2), "https://a.test/login");
    EXPECT_EQ(countRows(profile.logins, "password_notes"), 0) << "the erased login's note goes with it";
}

TEST_F(ChromeTest, DownloadedFileCountsOnlyWhenRemoved)
{
    CategoryInfo c = list();
    const auto files = group(c, "Downloaded Files");
    // Adds a record for a file that does not exist, so its removal must fail while report.pdf
    // beside it succeeds.
    files->children.append(DetailInfo::make({.state = 0,
                                             .findex = 1,
                                             .title = "gone",
                                             .size = 99,
                                             .kind = DetailKind::PrivacyDownloadFile,
                                             .url = QUrl::fromLocalFile(home.home() + "/Downloads/gone.bin"),
                                             .description = {},
                                             .childrenInfos = {}}));
    // Appending a child does not touch the group's size, so it is raised by hand from 1234 to
    // 1333; once report.pdf goes, 99 remains.
    files->size += 99;
    check(c, "Downloaded Files", {0, 1});
    ASSERT_EQ(files->state, 1);
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    EXPECT_FALSE(QFileInfo::exists(profile.downloadedFile));
    EXPECT_EQ(titles(files), (QStringList{"gone"})) << "the file that could not be removed stays listed";
    EXPECT_EQ(files->children[0]->findex, 0);
    EXPECT_EQ(files->size, 99);
    // The only record left is still checked, so the group counts as wholly checked and not partly.
    EXPECT_EQ(files->state, 1);
}

TEST_F(ChromeTest, CraftedDownloadPathToAFolderOutsideTheProfileIsNeverRemoved)
{
    const QString outside = home.root() + "/precious";
    testsupport::writeFile(outside + "/keep.txt", "keep");
    QFile::link(outside + "/keep.txt", home.home() + "/Downloads/link.txt");
    // These rows must be in the database before list() runs, since the point is that listing
    // filters them out: one names a folder, the other a link.
    runSql(profile.history,
           chromeDownloadRow(3, outside, 0) + chromeDownloadRow(4, home.home() + "/Downloads/link.txt", 4));
    CategoryInfo c = list();
    const auto files = group(c, "Downloaded Files");
    EXPECT_EQ(titles(files), (QStringList{"report.pdf"})) << "neither a folder nor a link is listed";

    // Even a record naming them (as a stale or forged list would) removes nothing.
    for (const QString &path : {outside, home.home() + "/Downloads/link.txt"})
        files->children.append(DetailInfo::make({.state = 0,
                                                 .findex = files->children.size(),
                                                 .title = path,
                                                 .size = 1,
                                                 .kind = DetailKind::PrivacyDownloadFile,
                                                 .url = QUrl::fromLocalFile(path),
                                                 .description = {},
                                                 .childrenInfos = {}}));
    checkWhole(c, "Downloaded Files");
    // Three records are checked but only report.pdf counts.
    EXPECT_EQ(PrivacyFolderInfo::cleanChrome(c).second, 1);
    // The file the link points to lies in this folder, so its survival also shows that the link
    // was not followed.
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(QFileInfo(home.home() + "/Downloads/link.txt").isSymLink());
    EXPECT_EQ(files->children.size(), 2);
}

TEST_F(ChromeTest, LocalStorageEntriesGoWithTheirJournalOnlyInsideTheirFolder)
{
    CategoryInfo c = list();
    const auto storage = group(c, "HTML5 Local Storage");
    const QString outside = home.root() + "/elsewhere";
    testsupport::writeFile(outside + "/data", "keep");
    // The path starts with the storage folder's own name and leaves it only through its ".."
    // steps, so a plain prefix comparison would accept it. The target must be judged after those
    // steps are resolved.
    storage->children.append(DetailInfo::make(
        {.state = 0,
         .findex = 2,
         .title = "elsewhere",
         .size = 4,
         .kind = DetailKind::PrivacyDownloadFile,
         // climbs out of the storage folder by ".."
         .url = QUrl::fromLocalFile(profile.localStorage + "/" + QDir(profile.localStorage).relativeFilePath(outside)),
         .description = {},
         .childrenInfos = {}}));
    storage->size += 4;
    // Comes after the append so that the added record is part of the checked group.
    checkWhole(c, "HTML5 Local Storage");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanChrome(c); });
        // The two counted items are the localstorage file and the leveldb folder; the journal
        // disappears with its entry without adding to the count.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    EXPECT_TRUE(QDir(profile.localStorage).isEmpty()) << "entry, folder and journal are gone";
    EXPECT_TRUE(QFileInfo::exists(outside + "/data"));
    EXPECT_EQ(titles(storage), (QStringList{"elsewhere"}));
}
