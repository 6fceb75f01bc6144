/*
 * Exercises the privacy engine's Firefox support against a made-up home folder: finding the
 * profile, listing its groups and erasing what is checked. A typical test lists the category,
 * marks entries with check or checkWhole, then passes the same CategoryInfo to cleanFirefox. The
 * outcome is read back twice, from the databases and files on disk and from the category's own
 * groups, which the erase brings up to date. The ids, row counts and sizes expected here come from
 * makeFirefoxProfile, so the two have to change together.
 */
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <sys/stat.h>

using namespace privacyfixtures;

namespace {

// Writing into a file keeps its inode, while renaming another file over it brings a new one, so
// comparing the number before and after shows which happened. A failed stat is recorded as a
// failure and gives 0, because st starts zeroed.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

// Content that can't be read or parsed becomes an empty object, so callers assert the array's size
// before they index into it.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(FirefoxProfileTest, TheProfileIsTheEntryWhoseNameHoldsDefault)
{
    Home home;
    const QString profiles = home.path(Paths::Location::FirefoxProfiles);
    EXPECT_EQ(PrivacyInfos::getFireFoxPath(), "") << "no profiles folder";
    // Now the profiles folder exists, but neither the folder x1y2.work nor the file profiles.ini
    // has "default" in its name.
    QDir().mkpath(profiles + "/x1y2.work");
    testsupport::writeFile(profiles + "/profiles.ini", "");
    EXPECT_EQ(PrivacyInfos::getFireFoxPath(), "");
    EXPECT_EQ(PrivacyInfos::firefoxHistoryPath(), "") << "no profile, no locations";
    QDir().mkpath(profiles + "/abcd.default-release");
    EXPECT_EQ(PrivacyInfos::getFireFoxPath(), profiles + "/abcd.default-release");
    EXPECT_EQ(PrivacyInfos::firefoxHistoryPath(), profiles + "/abcd.default-release/places.sqlite");
    EXPECT_EQ(PrivacyInfos::firefoxLocalStorePath(), profiles + "/abcd.default-release/storage/default");
    QDir().mkpath(profiles + "/efgh.default");
    // With two matching folders either one is accepted; the test fixes no order between them.
    const QString chosen = PrivacyInfos::getFireFoxPath();
    EXPECT_TRUE(chosen == profiles + "/abcd.default-release" || chosen == profiles + "/efgh.default")
        << chosen.toStdString();
}

class FirefoxTest : public ::testing::Test
{
protected:
    // The wait for a locked database is kept to 50 ms, since one test holds a lock for the whole
    // erase.
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }

    CategoryInfo list() { return PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", ""); }

    // Has to stay above profile: members are built in order of declaration, and makeFirefoxProfile
    // writes into this home.
    Home home;
    FirefoxProfile profile = makeFirefoxProfile(home);
};

TEST_F(FirefoxTest, ListsEveryGroupWithSizesDatesAndKeys)
{
    const CategoryInfo c = list();
    ASSERT_EQ(c.details.size(), 8);
    // The same moment as day in makeFirefoxProfile; visit 101 was stored 30 seconds later.
    const QDateTime day(QDate(2024, 2, 29), QTime(8, 30), QTimeZone::utc());

    const auto visits = group(c, "Visit History");
    ASSERT_EQ(visits->children.size(), 4) << "a page visited twice is two visits";
    EXPECT_EQ(PrivacyInfos::listedRow(*visits->children[0]),
              (QStringList{profile.places, "101", "1", QString::number(firefoxTime(day.addSecs(30)))}))
        << "the visit's own row, newest first";
    EXPECT_EQ(visits->children[0]->date, day.addSecs(30));
    // Visits 100, 102 and 103 share one time, so the date alone doesn't decide which of them
    // follows 101.
    EXPECT_EQ(PrivacyInfos::listedRow(*visits->children[1])->at(1), "100");
    EXPECT_EQ(visits->children[0]->title, "Mozilla");
    // 4 visits at 512 bytes each; 3 logins come to 1536 in the same way.
    EXPECT_EQ(visits->size, 2048);

    const auto downloads = group(c, "Downloads History");
    EXPECT_EQ(downloads->children.size(), 2) << "only download annotations, not the bookmark note";
    for (const auto &d : downloads->children)
        EXPECT_NE(d->title, "my bookmark note");
    // The other download points to /nowhere/old.iso, a file the fixture doesn't create.
    const auto files = group(c, "Downloaded Files");
    ASSERT_EQ(files->children.size(), 1);
    EXPECT_EQ(files->children[0]->title, "my file.tar") << "the file URL is decoded";
    EXPECT_EQ(files->size, 4321);

    // moz_formhistory holds two rows: number 4, with the field name searchbar-history, is listed
    // here, and number 5, email, under Auto Fill History.
    const auto searches = group(c, "Search History");
    ASSERT_EQ(searches->children.size(), 1);
    EXPECT_EQ(searches->children[0]->title, "weather");
    EXPECT_EQ(PrivacyInfos::listedRow(*searches->children[0]),
              (QStringList{profile.formHistory, "4", "searchbar-history", "weather"}));
    EXPECT_EQ(searches->children[0]->date, day) << "first searched";

    EXPECT_EQ(titles(group(c, "Cookies")), (QStringList{"a.test", ".b.test", "c.test"}));
    EXPECT_EQ(PrivacyInfos::listedRow(*group(c, "Cookies")->children[2])->at(1), "3");
    EXPECT_EQ(titles(group(c, "Auto Fill History")), (QStringList{"email"}));
    EXPECT_EQ(PrivacyInfos::listedRow(*group(c, "Auto Fill History")->children[0])->at(1), "5");

    const auto logins = group(c, "Login History");
    EXPECT_EQ(titles(logins), (QStringList{"https://one.test", "https://three.test", "https://http-auth.test"}))
        << "an entry without id is skipped";
    EXPECT_EQ(logins->children[1]->id, "3");
    // The file stores 1700000001000 milliseconds, which is 1700000001 seconds.
    EXPECT_EQ(logins->children[1]->date, QDateTime::fromSecsSinceEpoch(1700000001, QTimeZone::utc()));
    EXPECT_EQ(logins->size, 1536);
}

TEST_F(FirefoxTest, WholeDownloadGroupErasesOnlyDownloadAnnotations)
{
    CategoryInfo c = list();
    checkWhole(c, "Downloads History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        // The count is 2 downloads, although 4 annotation rows go. The bytes reported must equal
        // what the home folder really shrank by.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    EXPECT_EQ(countRows(profile.places, "moz_annos"), 1) << "both annotations of each download went";
    EXPECT_EQ(countRows(profile.places, "moz_annos", "content = 'my bookmark note'"), 1);
    EXPECT_TRUE(group(c, "Downloads History")->children.isEmpty());
    EXPECT_EQ(group(c, "Downloads History")->state, 0);
}

TEST_F(FirefoxTest, SingleVisitAndSiteFolderAreErased)
{
    CategoryInfo c = list();
    // Position 0 is visit 101, the newest.
    check(c, "Visit History", {0});
    check(c, "HTML5 Local Storage", {0});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
        EXPECT_GT(erased.leftDisk, 700) << "a folder counts its contents and its own blocks";
    }
    // 4 visits less the one checked.
    EXPECT_EQ(countRows(profile.places, "moz_historyvisits"), 3);
    EXPECT_EQ(countRows(profile.places, "moz_historyvisits", "id = 101"), 0);
    // Pages 1 to 4 plus the source pages of the two downloads; page 1 keeps visit 100.
    EXPECT_EQ(countRows(profile.places, "moz_places"), 6) << "the page has another visit";
    EXPECT_FALSE(QFileInfo::exists(profile.storage + "/https+++one.test"));
    EXPECT_TRUE(QFileInfo::exists(profile.storage + "/https+++two.test/ls/data.sqlite"));
    EXPECT_EQ(titles(group(c, "Visit History")).size(), 3);
    EXPECT_EQ(group(c, "Visit History")->state, 0);
}

TEST_F(FirefoxTest, CheckedLoginsLeaveTheFileInOneAtomicWrite)
{
    // Has to be read before the erase, while the old file is still there.
    const auto inodeBefore = inodeOf(profile.logins);
    CategoryInfo c = list();
    // Positions count listed logins, so 0 and 1 are ids 1 and 3; the entry without id lies between
    // them in the file and must survive.
    check(c, "Login History", {0, 1});
    group(c, "Login History")->state = -1; // item by item
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    const QJsonObject root = readJson(profile.logins);
    const QJsonArray logins = root.value("logins").toArray();
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins[0].toObject().value("formSubmitURL").toString(), "https://noid.test");
    EXPECT_EQ(logins[1].toObject().value("id").toInt(), 4);
    // Fields outside the logins array have to come through the rewrite unchanged.
    EXPECT_EQ(root.value("nextId").toInt(), 5);
    EXPECT_EQ(root.value("version").toInt(), 3);
    EXPECT_NE(inodeOf(profile.logins), inodeBefore) << "a new file replaced the old one";
    // For a file of the current user Qt reports the owner bits a second time as user bits, so mode
    // 0600 shows up as four flags.
    EXPECT_EQ(QFileInfo(profile.logins).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "the saved logins stay private";
    // Four databases and logins.json; a leftover SQLite journal would raise the count too.
    EXPECT_EQ(QDir(profile.folder).entryList(QDir::Files).size(), 5) << "no temporary file is left";
    EXPECT_EQ(titles(group(c, "Login History")), QStringList{"https://http-auth.test"});
}

TEST_F(FirefoxTest, WholeLoginGroupTakesEveryListedEntryAndKeepsTheRest)
{
    CategoryInfo c = list();
    checkWhole(c, "Login History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanFirefox(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    }
    const QJsonObject root = readJson(profile.logins);
    const QJsonArray logins = root.value("logins").toArray();
    ASSERT_EQ(logins.size(), 1) << "the entry that was never listed";
    EXPECT_EQ(logins[0].toObject().value("hostname").toString(), "https://noid.test");
    EXPECT_EQ(root.value("nextId").toInt(), 5);
}

TEST_F(FirefoxTest, MissingLoginsFileErasesAndCountsNothing)
{
    CategoryInfo c = list();
    checkWhole(c, "Login History");
    // Removed after listing, so the erase meets checked entries whose file has gone.
    QFile::remove(profile.logins);
    EXPECT_EQ(PrivacyFolderInfo::cleanFirefox(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_FALSE(QFileInfo::exists(profile.logins)) << "no file is written where there was none";
    EXPECT_EQ(group(c, "Login History")->children.size(), 3);
}

TEST_F(FirefoxTest, LockedWholeCookieGroupStaysListed)
{
    CategoryInfo c = list();
    checkWhole(c, "Cookies");
    {
        Lock lock(profile.cookies);
        EXPECT_EQ(PrivacyFolderInfo::cleanFirefox(c), PrivacyFolderInfo::Erased(0, 0));
    }
    // Counted after the inner block has released the lock; under an exclusive lock countRows
    // couldn't read and would return -1.
    EXPECT_EQ(countRows(profile.cookies, "moz_cookies"), 3);
    EXPECT_EQ(group(c, "Cookies")->children.size(), 3);
    EXPECT_EQ(group(c, "Cookies")->size, 1536);
    EXPECT_EQ(group(c, "Cookies")->state, 1);
}

TEST_F(FirefoxTest, UncheckedCategoryIsLeftAlone)
{
    CategoryInfo c = list();
    checkWhole(c, "Cookies");
    // The category's own state outranks the group's: Cookies is still checked, yet nothing is
    // erased.
    c.state = 0;
    EXPECT_EQ(PrivacyFolderInfo::cleanFirefox(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_EQ(countRows(profile.cookies, "moz_cookies"), 3);
}

TEST_F(FirefoxTest, MissingDatabasesAreNeitherListedNorCreated)
{
    QFile::remove(profile.places);
    QFile::remove(profile.formHistory);
    CategoryInfo c = list();
    EXPECT_TRUE(group(c, "Visit History")->children.isEmpty());
    EXPECT_TRUE(group(c, "Auto Fill History")->children.isEmpty());
    EXPECT_EQ(group(c, "Cookies")->children.size(), 3) << "the other databases are still read";
    // An empty group can be checked as well, so the erase is asked to work on databases that don't
    // exist and must not create them by opening them.
    checkWhole(c, "Visit History");
    checkWhole(c, "Auto Fill History");
    EXPECT_EQ(PrivacyFolderInfo::cleanFirefox(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_FALSE(QFileInfo::exists(profile.places));
    EXPECT_FALSE(QFileInfo::exists(profile.formHistory));
}
