/*
 * Lists and erases Safari's traces under a macOS Home: visits from a database, downloads from a
 * property list, cookies from a memory store, and local storage from files with a tracker
 * database. A test builds the library, takes a listing with list(), ticks entries with check() or
 * checkWhole() and passes that same CategoryInfo to cleanSafari(). It then compares the returned
 * bytes and count, what the sources still hold, and the listing, which the erase updates in place.
 * The erase works from the listing, so the library and the cookies have to exist before list() is
 * called.
 */
#include "core/PropertyList.h"
#include "engines/privacy/CookieStore.h"
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/PrivacyService.h"
#include "engines/privacy/SQLiteUtil.h"
#include "fs/CheckedReplacement.h"

#include "PrivacyFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

using namespace privacyfixtures;

namespace {

// Fixed to UTC, so that expected dates do not shift with the time zone of the machine.
QDateTime safariUtc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc());
}

// A null string leaves its key out of the entry, while an empty one would be written as an empty
// value. That is how a test gets an entry with neither identifier nor path.
QVariantMap download(const QString &identifier, const QString &path)
{
    QVariantMap entry;
    if (!identifier.isNull())
        entry.insert("DownloadEntryIdentifier", identifier);
    if (!path.isNull())
        entry.insert("DownloadEntryPath", path);
    entry.insert("DownloadEntryDateFinishedKey", safariUtc(2022, 3, 4));
    return entry;
}

// Without an expiry this is a session cookie, which has no date to list.
HTTPCookie cookie(const QString &name, const QString &domain, std::optional<QDateTime> expires)
{
    return HTTPCookie{name, "v", domain, "/", expires};
}

// Keeps the order in the file, so a comparison also shows that the remaining entries were not
// rearranged.
QStringList downloadIdentifiers(const QString &plist)
{
    QStringList ids;
    for (const QVariant &entry : PropertyList::readFile(plist)->toMap().value("DownloadHistory").toList())
        ids.append(entry.toMap().value("DownloadEntryIdentifier").toString());
    return ids;
}

} // namespace

class SafariTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50));
        // Listing and erasing then go to the store this test filled. TearDown takes it out again
        // before the next test.
        CookieStore::setSharedForTesting(store);
    }
    void TearDown() override { CookieStore::setSharedForTesting(nullptr); }

    // Reads the sources afresh at each call; a CategoryInfo taken earlier does not follow later
    // changes to them.
    CategoryInfo list() { return PrivacyInfos::getSafariInfoList("Safari", "safari", ""); }

    // Built with the fixture object, before SetUp() and the test body, so the paths already lead
    // into this Home when the first listing is made.
    Home home{Paths::Table::MacOS};
    std::shared_ptr<MemoryCookieStore> store = std::make_shared<MemoryCookieStore>();
};

TEST_F(SafariTest, WithoutSafariDataEveryGroupIsEmpty)
{
    const CategoryInfo c = list();
    ASSERT_EQ(c.details.size(), 8);
    for (const auto &g : c.details) {
        EXPECT_TRUE(g->children.isEmpty()) << g->title.toStdString();
        EXPECT_EQ(g->size, 0);
    }
    // Listing is a pure read: looking for Safari must not leave a folder that a later scan would
    // take for its library.
    EXPECT_FALSE(QFileInfo::exists(home.path(Paths::Location::Safari))) << "nothing is created";
}

TEST_F(SafariTest, ListsVisitsDownloadsCookiesAndLocalStorage)
{
    testsupport::writeFile(home.home() + "/Downloads/a.zip", QByteArray(77, 'z'));
    const QString outsider = home.root() + "/outside.localstorage";
    testsupport::writeFile(outsider, "x");
    // The downloads cover four cases: a file that exists, an element of the wrong type, an
    // absolute path with a tilde in the middle, and an entry without identifier or path. The
    // second local storage row names a real file outside Safari's folder.
    const SafariLibrary safari =
        makeSafariLibrary(home,
                          {download("A1", "~/Downloads/a.zip"), QVariant("not a dictionary"),
                           download("A2", home.home() + "/Downloads/~/b.zip"), download(QString(), QString())},
                          {"https_a.test_0.localstorage", outsider});
    store->setCookie(cookie("sid", ".a.test", safariUtc(2030, 1, 1)));
    store->setCookie(cookie("pref", ".b.test", safariUtc(2030, 1, 1)));
    store->setCookie(cookie("session", ".c.test", std::nullopt));

    const CategoryInfo c = list();
    const auto visits = group(c, "Visit History");
    EXPECT_EQ(titles(visits), (QStringList{"Apple", "Apple", "https://b.test/"})) << "no title: the address";
    QStringList visitIds;
    // The second value of a listed row is the visit's id. The fallback has two elements so that
    // at(1) stays valid for an entry without a row, which then shows up as an empty id.
    for (const auto &v : visits->children)
        visitIds.append(PrivacyInfos::listedRow(*v).value_or(QStringList{"", ""}).at(1));
    EXPECT_EQ(visitIds, (QStringList{"23", "21", "22"})) << "each visit by its own id";
    // 1 January 2001 UTC is the zero of Apple's reference date, so a wrong epoch would show here.
    EXPECT_EQ(visits->children[1]->date, safariUtc(2001, 1, 1));
    EXPECT_EQ(visits->children[2]->date, safariUtc(2001, 1, 2));
    // Rows have no file size of their own and count 512 bytes apiece: three visits give 1536, and
    // so do the three downloads and the three cookies below.
    EXPECT_EQ(visits->size, 1536);

    const auto downloads = group(c, "Downloads History");
    EXPECT_EQ(titles(downloads), (QStringList{"~/Downloads/a.zip", home.home() + "/Downloads/~/b.zip", ""}))
        << "the element that is no dictionary is skipped";
    // The index counts the entries kept. This one stands third in the file, behind the skipped
    // element, yet gets 1 and not 2.
    EXPECT_EQ(downloads->children[1]->findex, 1);
    EXPECT_EQ(downloads->children[2]->id, "");
    EXPECT_EQ(downloads->children[0]->date, safariUtc(2022, 3, 4));
    EXPECT_EQ(downloads->size, 1536);
    // Of the three listed downloads one still has its file, so this group holds one entry and its
    // real size of 77 bytes.
    const auto files = group(c, "Downloaded Files");
    ASSERT_EQ(files->children.size(), 1);
    EXPECT_EQ(files->children[0]->title, "~/Downloads/a.zip");
    // A leading tilde is expanded for the address that gets erased, while the title keeps the text
    // as Safari stored it.
    EXPECT_EQ(files->children[0]->url, QUrl::fromLocalFile(home.home() + "/Downloads/a.zip"));
    EXPECT_EQ(files->size, 77);

    const auto cookies = group(c, "Cookies");
    EXPECT_EQ(titles(cookies), (QStringList{".a.test", ".b.test", ".c.test"}));
    EXPECT_EQ(cookies->children[0]->date, safariUtc(2030, 1, 1));
    // The expiry alone cannot serve as identity, or ticking one cookie would take the other along.
    EXPECT_NE(cookies->children[0]->id, cookies->children[1]->id) << "same expiry, still two cookies";
    EXPECT_EQ(cookies->size, 1536);

    const auto storage = group(c, "HTML5 Local Storage");
    EXPECT_EQ(titles(storage), (QStringList{"https_a.test_0.localstorage"}))
        << "a row outside the folder is not Safari's";
    // 64 for a single row: this group does not use the flat 512 bytes of the row-based groups.
    EXPECT_EQ(storage->size, 64);
    EXPECT_TRUE(group(c, "Search History")->children.isEmpty());
}

TEST_F(SafariTest, WholeVisitGroupErasedOnlyWhenTheStatementRan)
{
    const SafariLibrary safari = makeSafariLibrary(home);
    CategoryInfo c = list();
    checkWhole(c, "Visit History");
    {
        // The inner block ends the lock before the second erase, so the same listing first fails
        // and then succeeds.
        Lock lock(safari.history);
        EXPECT_EQ(PrivacyFolderInfo::cleanSafari(c), PrivacyFolderInfo::Erased(0, 0));
    }
    // A failed erase leaves both entries and tick as they were, so the user can try again without
    // a new scan.
    EXPECT_EQ(group(c, "Visit History")->children.size(), 3);
    EXPECT_EQ(group(c, "Visit History")->state, 1);
    {
        // The reported bytes are compared with what was measured on disk, not with the estimated
        // size of the listing.
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 3));
    }
    EXPECT_EQ(countRows(safari.history, "history_visits"), 0);
    // Erasing visits leaves the addresses they belonged to: the three visits are gone, both items
    // stay.
    EXPECT_EQ(countRows(safari.history, "history_items"), 2);
    EXPECT_EQ(group(c, "Visit History")->state, 0);
}

TEST_F(SafariTest, CheckedDownloadsGoByTheirWholeIdentifier)
{
    const SafariLibrary safari = makeSafariLibrary(
        home,
        {download("1", "/a"), download("11", "/b"), download("2", "/c"), download("3", "/d"), download("4", "/e")});
    CategoryInfo c = list();
    // Positions 0 and 3 are the identifiers "1" and "3".
    check(c, "Downloads History", {0, 3});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    EXPECT_EQ(downloadIdentifiers(safari.downloads), (QStringList{"11", "2", "4"}))
        << "\"11\" holds \"1\" but is not it";
    // The property list is written anew without the erased entries, and its other keys have to
    // survive that.
    EXPECT_EQ(PropertyList::readFile(safari.downloads)->toMap().value("DownloadHistoryVersion"), qint64(4));
    const auto downloads = group(c, "Downloads History");
    EXPECT_EQ(titles(downloads), (QStringList{"/b", "/c", "/e"}));
    // The rest is numbered again: "/e" was at 4 and is now at 2. Size and total follow, three
    // times 512 giving 1536.
    EXPECT_EQ(downloads->children[2]->findex, 2);
    EXPECT_EQ(downloads->size, 1536);
    EXPECT_EQ(downloads->childrenInfos.totalNumber, 3);
    EXPECT_EQ(downloads->state, 0);
}

// Safari writing its downloads list in place after the erase read it: the
// list stays as Safari wrote it, and the end tells the checked downloads
// as changed.
TEST_F(SafariTest, ADownloadsListSafariWroteWhileItWasErasedStaysAndIsTold)
{
    const SafariLibrary safari = makeSafariLibrary(home, {download("1", "/a"), download("2", "/b")});
    CategoryInfo c = list();
    check(c, "Downloads History", {0});
    // Prepared before the erase starts: the current content plus a third download, as if Safari
    // had just finished one.
    QVariantMap written = PropertyList::readFile(safari.downloads)->toMap();
    written.insert("DownloadHistory", written.value("DownloadHistory").toList() << download("3", "/c"));
    CheckedReplacement::setHookForTesting([&](CheckedReplacement::Step step, const QByteArray &path) {
        // The hook is called for several steps and possibly other files, so it acts just once the
        // replacement for this list has been written.
        if (step == CheckedReplacement::Step::Written && path.endsWith("/Downloads.plist"))
            ASSERT_TRUE(testsupport::writePlist(safari.downloads, written));
    });
    const PrivacyFolderInfo::Erased erased = PrivacyFolderInfo::cleanSafari(c);
    // The hook refers to locals of this test and has to go before they do.
    CheckedReplacement::setHookForTesting({});
    EXPECT_EQ(erased.second, 0);
    // Even the ticked "1" is still there: giving up the erase is preferred to losing the new entry
    // "3".
    EXPECT_EQ(downloadIdentifiers(safari.downloads), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(group(c, "Downloads History")->children.size(), 2);
    FeatureInfo cleaned;
    cleaned.categoryInfo = {c};
    // Counts the one ticked download that could not be erased; the entry Safari added was not in
    // the listing and does not count.
    EXPECT_EQ(PrivacyService::changedSinceListing(cleaned), 1);
}

TEST_F(SafariTest, WholeDownloadGroupEmptiesTheListOnly)
{
    const SafariLibrary safari = makeSafariLibrary(home, {download("1", "/a"), download("2", "/b")});
    CategoryInfo c = list();
    checkWhole(c, "Downloads History");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    EXPECT_TRUE(downloadIdentifiers(safari.downloads).isEmpty());
    // Still readable with its version, so the file was emptied of entries and not removed.
    EXPECT_EQ(PropertyList::readFile(safari.downloads)->toMap().value("DownloadHistoryVersion"), qint64(4));
}

TEST_F(SafariTest, CookiesGoByTheirOwnIdentityAndOnlyTheListedOnes)
{
    makeSafariLibrary(home);
    store->setCookie(cookie("sid", ".a.test", safariUtc(2030, 1, 1)));
    store->setCookie(cookie("pref", ".a.test", safariUtc(2030, 1, 1)));
    store->setCookie(cookie("session", ".c.test", std::nullopt));
    CategoryInfo c = list();
    // Positions 1 and 2 are "pref" and "session". The first shares domain and expiry with "sid",
    // the second has no expiry, so neither property can be what picks the cookie.
    check(c, "Cookies", {1, 2});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 2));
    }
    ASSERT_EQ(store->cookies().size(), 1);
    EXPECT_EQ(store->cookies()[0].name, "sid") << "the other cookie of the same expiry stays";
    EXPECT_EQ(titles(group(c, "Cookies")), (QStringList{".a.test"}));

    store->setCookie(cookie("late", ".d.test", safariUtc(2031, 1, 1))); // arrives after the scan
    checkWhole(c, "Cookies");
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        // Ticking the whole group still means the cookies listed: "sid" goes and counts 1, while
        // "late" is unknown to this listing.
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1));
    }
    ASSERT_EQ(store->cookies().size(), 1);
    EXPECT_EQ(store->cookies()[0].name, "late");
}

TEST_F(SafariTest, CookiesTheStoreRefusesStayListed)
{
    makeSafariLibrary(home);
    store->setCookie(cookie("sid", ".a.test", safariUtc(2030, 1, 1)));
    // Switched on after the cookie is in, so there is something to list that then cannot be
    // removed.
    store->setReadOnly(true);
    CategoryInfo c = list();
    checkWhole(c, "Cookies");
    EXPECT_EQ(PrivacyFolderInfo::cleanSafari(c), PrivacyFolderInfo::Erased(0, 0));
    // An entry leaves the listing when its cookie is really gone, not when its removal was tried.
    EXPECT_EQ(group(c, "Cookies")->children.size(), 1);
}

TEST_F(SafariTest, LocalStorageFileGoesWithTheCompanionsItHas)
{
    const SafariLibrary safari =
        makeSafariLibrary(home, {}, {"https_a.test_0.localstorage", "https_b.test_0.localstorage"});
    // Just one companion file is made, so the erase meets both a companion that exists and one
    // that does not.
    testsupport::writeFile(safari.localStorage + "/https_a.test_0.localstorage-wal", "w");
    CategoryInfo c = list();
    check(c, "HTML5 Local Storage", {0});
    {
        const MeasuredErase erased = measureErase(home, [&] { return PrivacyFolderInfo::cleanSafari(c); });
        EXPECT_EQ(erased.reported, PrivacyFolderInfo::Erased(erased.leftDisk, 1)) << "no -shm is no failure";
    }
    EXPECT_FALSE(QFileInfo::exists(safari.localStorage + "/https_a.test_0.localstorage"));
    EXPECT_FALSE(QFileInfo::exists(safari.localStorage + "/https_a.test_0.localstorage-wal"));
    EXPECT_TRUE(QFileInfo::exists(safari.localStorage + "/https_b.test_0.localstorage"));
    // The tracker row goes together with the file; otherwise the next listing would find an origin
    // without data.
    EXPECT_EQ(countRows(safari.tracker, "origins"), 1);
    EXPECT_EQ(titles(group(c, "HTML5 Local Storage")), (QStringList{"https_b.test_0.localstorage"}));
}

TEST_F(SafariTest, ForgedLocalStorageRecordOutsideTheFolderRemovesNothing)
{
    const QString outsider = home.root() + "/outside.localstorage";
    testsupport::writeFile(outsider, "x");
    const SafariLibrary safari = makeSafariLibrary(home, {}, {outsider});
    CategoryInfo c = list();
    const auto storage = group(c, "HTML5 Local Storage");
    // The listing already leaves out a row outside the folder, so the record is added by hand.
    // This shows that the erase checks the place of a file itself and does not rely on the listing
    // having done so.
    storage->children.append(DetailInfo::make({.state = 0,
                                               .findex = 0,
                                               .title = "outside",
                                               .size = 1,
                                               .kind = DetailKind::PrivacyDownloadFile,
                                               .url = QUrl::fromLocalFile(outsider),
                                               .description = {},
                                               .childrenInfos = {}}));
    // Stays unticked, so the group is partly ticked and its state can be told from all or none.
    storage->children.append(DetailInfo::make({.state = 0,
                                               .findex = 1,
                                               .title = "other",
                                               .size = 1,
                                               .kind = DetailKind::PrivacyDownloadFile,
                                               .url = QUrl::fromLocalFile(safari.localStorage + "/none"),
                                               .description = {},
                                               .childrenInfos = {}}));
    check(c, "HTML5 Local Storage", {0});
    EXPECT_EQ(PrivacyFolderInfo::cleanSafari(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_TRUE(QFileInfo::exists(outsider));
    // The tracker row stays too: a refused file must not lose its record.
    EXPECT_EQ(countRows(safari.tracker, "origins"), 1);
    EXPECT_EQ(storage->children.size(), 2);
    // -1 stands for partly ticked: one of two entries still is, because nothing was erased.
    EXPECT_EQ(storage->state, -1);
}

TEST_F(SafariTest, UncheckedCategoryAndEmptyCheckedGroups)
{
    const SafariLibrary safari = makeSafariLibrary(home);
    CategoryInfo c = list();
    checkWhole(c, "Visit History");
    // The category's own state comes first: at 0 nothing below it is erased, even with the group
    // still ticked.
    c.state = 0;
    EXPECT_EQ(PrivacyFolderInfo::cleanSafari(c), PrivacyFolderInfo::Erased(0, 0));
    EXPECT_EQ(countRows(safari.history, "history_visits"), 3);

    // Unticked so that the next erase has the empty group alone to deal with.
    group(c, "Visit History")->state = 0;
    checkWhole(c, "Search History");
    EXPECT_EQ(PrivacyFolderInfo::cleanSafari(c), PrivacyFolderInfo::Erased(0, 0));
    // Nothing to erase is a finished job, so the tick goes; after a failed erase it would have
    // stayed.
    EXPECT_EQ(group(c, "Search History")->state, 0);
}
