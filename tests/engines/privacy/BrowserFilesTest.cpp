// Which files and databases the browsers' listings take as theirs, and what
// erasing them may touch.
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace privacyfixtures;

namespace {

// A file that cannot be opened gives a marker text instead of an empty array, so a lost file shows
// up plainly in a failed comparison and is not mistaken for an emptied one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden entries are included and the names sorted, so the result can be compared with a literal
// list and shows additions as well as losses.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// ---- downloaded files ----

struct RecordedDownload {
    const char *name;
    // Also chooses which profile is built, and which listing and cleaning functions run.
    bool firefox;                 // Firefox records file URLs, Chrome plain paths
    QString recorded;             // the row's text; "~" stands for the home
    QStringList files;            // files made under the home first
    QString listedAs;             // the one item listed ("" = none)
    // Relative to the home, like files and listedAs. A case may name a neighbour here that a
    // wrongly decoded path would hit.
    QStringList keptAfterErasing; // files that must still be there
    QStringList links = {};       // "name=target" links made under the home ("~" in the target)
    // With 1 the row claims one byte more than the file has, with -1 one byte less. Either is
    // enough to keep the file from being listed.
    qint64 rowBytesDelta = 0;     // the row's size less the file's
    qint64 fileAgeDays = 0;       // how long before the download's end the file was last written
};

class ARecordedDownload : public ::testing::TestWithParam<RecordedDownload>
{
protected:
    // Limits how long a statement waits for a locked database, so that a lock left by accident
    // costs a test little time.
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

// Builds a home with the case's files and links, records one download in the chosen browser's
// database, lists, erases what was listed and then looks at the disk. A file must pass several
// tests to be listed: its path, its place under the download folder, its size and its age. Each
// refused case is meant to fail on one of them while the others hold.
TEST_P(ARecordedDownload, IsErasedOnlyAsTheFileTheRowNames)
{
    const RecordedDownload c = GetParam();
    Home home;
    const QString h = home.home();
    // The content includes the name, so files with names of different length also differ in size.
    // "50% off.pdf" and "50%25 off.pdf" therefore cannot stand in for each other by size.
    for (const QString &file : c.files)
        testsupport::writeFile(h + "/" + file, "bytes of " + file.toUtf8());
    for (const QString &link : c.links) {
        // Everything after the first "=" is the target, and the part before it is the link's name.
        // A copy is needed because replace works in place and the case is const.
        QString target = link.section('=', 1);
        ASSERT_TRUE(QFile::link(target.replace("~", h), h + "/" + link.section('=', 0, 0)));
    }
    QString recorded = c.recorded;
    recorded.replace("~", h);
    // The row's size and end are those of the file it names, as the browser wrote them.
    const QString named = PrivacyInfos::recordedFilePath(recorded).value_or(QString());
    const qint64 bytes = QFileInfo(named).size() + c.rowBytesDelta;
    qint64 endMs = QFileInfo::exists(named) ? firefoxEndOf(named) : 1000;
    // Moves the end of the download forward and leaves the file alone. For 3 days that is 3 *
    // 86400 * 1000 = 259200000 ms, so the file appears to have been last written three days before
    // the download ended.
    if (c.fileAgeDays > 0)
        endMs += c.fileAgeDays * 86400 * 1000;

    CategoryInfo category;
    if (c.firefox) {
        const FirefoxProfile profile = makeFirefoxProfile(home);
        // The profile comes with a recorded download of its own. Its annotations go here and its
        // file below, so the row of this case is the only one that can be listed.
        runSql(profile.places, "delete from moz_annos where anno_attribute_id in (1, 3);");
        // For Firefox the end is passed in with the row, already shifted by the age. The Chrome
        // row takes no end and is shifted afterwards.
        runSql(profile.places, firefoxDownloadRows(50, recorded, bytes, endMs));
        QFile::remove(profile.downloadedFile);
        category = PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", "");
    } else {
        const ChromeProfile profile = makeChromeProfile(home);
        runSql(profile.history, "delete from downloads; delete from downloads_url_chains;");
        runSql(profile.history, chromeDownloadRow(50, recorded, bytes));
        // Chrome counts in microseconds, hence the factor 1000000 where the Firefox branch used
        // 1000. The table holds a single row at this point, so the update needs no condition.
        if (c.fileAgeDays > 0)
            runSql(profile.history,
                   QString("update downloads set end_time = end_time + %1;").arg(c.fileAgeDays * 86400 * 1000000LL));
        QFile::remove(profile.downloadedFile);
        category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    }
    const DetailInfoRef files = group(category, "Downloaded Files");
    QStringList listed;
    // Cuts off the home and the slash after it, which leaves the same form as listedAs, for
    // example "Downloads/a.pdf".
    for (const DetailInfoRef &item : files->children)
        listed.append(item->url.toLocalFile().mid(h.size() + 1));
    // The whole list is compared, so a second item would fail the case just as a missing one does.
    EXPECT_EQ(listed, c.listedAs.isEmpty() ? QStringList() : QStringList{c.listedAs});

    // With nothing listed there is nothing to check or erase, and the loop below then only
    // confirms that listing alone left the files in place.
    if (!files->children.isEmpty()) {
        // The cleaning works from the check marks in this same category object, so the group is
        // checked before the call.
        checkWhole(category, "Downloaded Files");
        if (c.firefox)
            PrivacyFolderInfo::cleanFirefox(category);
        else
            PrivacyFolderInfo::cleanChrome(category);
    }
    for (const QString &kept : c.keptAfterErasing)
        EXPECT_TRUE(QFileInfo::exists(h + "/" + kept)) << kept.toStdString() << " was erased";
    if (!c.listedAs.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(h + "/" + c.listedAs)) << "the recorded file stays";
    }
}

// The percent cases tell the two kinds of record apart. Chrome's "50%25 off.pdf" is a literal
// name, so "50% off.pdf" must survive. Firefox's "50%2525%20off.pdf" decoded once gives "50%25
// off.pdf"; decoded twice it would give the other file. The parent steps hide "../" as
// "%2E%2E%2F", which Firefox's record would turn into a way out of Downloads. The trailing values
// fill links, rowBytesDelta and fileAgeDays in that order, so an age needs {} and 0 before it.
INSTANTIATE_TEST_SUITE_P(Rows, ARecordedDownload,
                         ::testing::Values(RecordedDownload{"chrome_escaped_parent_step",
                                                            false,
                                                            "~/Downloads/%2E%2E%2Fprecious.txt",
                                                            {"precious.txt", "Downloads/keep.txt"},
                                                            "",
                                                            {"precious.txt", "Downloads/keep.txt"}},
                                           RecordedDownload{"chrome_percent_in_the_name",
                                                            false,
                                                            "~/Downloads/50%25 off.pdf",
                                                            {"Downloads/50% off.pdf", "Downloads/50%25 off.pdf"},
                                                            "Downloads/50%25 off.pdf",
                                                            {"Downloads/50% off.pdf"}},
                                           RecordedDownload{"chrome_file_url",
                                                            false,
                                                            "file://~/Documents/thesis.txt",
                                                            {"Documents/thesis.txt"},
                                                            "",
                                                            {"Documents/thesis.txt"}},
                                           RecordedDownload{"chrome_plain_parent_step",
                                                            false,
                                                            "~/Downloads/../precious.txt",
                                                            {"precious.txt"},
                                                            "",
                                                            {"precious.txt"}},
                                           RecordedDownload{"chrome_plain_path",
                                                            false,
                                                            "~/Downloads/report 1.pdf",
                                                            {"Downloads/report 1.pdf"},
                                                            "Downloads/report 1.pdf",
                                                            {}},
                                           RecordedDownload{"firefox_file_url",
                                                            true,
                                                            "file://~/Downloads/my%20song.ogg",
                                                            {"Downloads/my song.ogg"},
                                                            "Downloads/my song.ogg",
                                                            {}},
                                           RecordedDownload{"firefox_escaped_percent_decoded_once",
                                                            true,
                                                            "file://~/Downloads/50%2525%20off.pdf",
                                                            {"Downloads/50% off.pdf", "Downloads/50%25 off.pdf"},
                                                            "Downloads/50%25 off.pdf",
                                                            {"Downloads/50% off.pdf"}},
                                           RecordedDownload{"firefox_escaped_parent_step",
                                                            true,
                                                            "file://~/Downloads/%2E%2E%2Fprecious.txt",
                                                            {"precious.txt"},
                                                            "",
                                                            {"precious.txt"}},
                                           RecordedDownload{"firefox_plain_text_is_no_url",
                                                            true,
                                                            "~/Downloads/%2E%2E%2Fprecious.txt",
                                                            {"precious.txt"},
                                                            "",
                                                            {"precious.txt"}},
                                           RecordedDownload{"chrome_outside_the_download_folder",
                                                            false,
                                                            "~/Documents/thesis.txt",
                                                            {"Documents/thesis.txt"},
                                                            "",
                                                            {"Documents/thesis.txt"}},
                                           RecordedDownload{"firefox_outside_the_download_folder",
                                                            true,
                                                            "file://~/Music/song.ogg",
                                                            {"Music/song.ogg"},
                                                            "",
                                                            {"Music/song.ogg"}},
                                           RecordedDownload{"chrome_in_a_subfolder",
                                                            false,
                                                            "~/Downloads/papers/a.pdf",
                                                            {"Downloads/papers/a.pdf"},
                                                            "Downloads/papers/a.pdf",
                                                            {}},
                                           RecordedDownload{"chrome_through_a_linked_folder",
                                                            false,
                                                            "~/Downloads/docs/thesis.txt",
                                                            {"Documents/thesis.txt", "Downloads/keep.txt"},
                                                            "",
                                                            {"Documents/thesis.txt"},
                                                            {"Downloads/docs=~/Documents"}},
                                           RecordedDownload{"firefox_through_a_linked_folder",
                                                            true,
                                                            "file://~/Downloads/docs/thesis.txt",
                                                            {"Documents/thesis.txt", "Downloads/keep.txt"},
                                                            "",
                                                            {"Documents/thesis.txt"},
                                                            {"Downloads/docs=~/Documents"}},
                                           RecordedDownload{"chrome_size_differs_from_the_row",
                                                            false,
                                                            "~/Downloads/a.pdf",
                                                            {"Downloads/a.pdf"},
                                                            "",
                                                            {"Downloads/a.pdf"},
                                                            {},
                                                            1},
                                           RecordedDownload{"firefox_size_differs_from_the_row",
                                                            true,
                                                            "file://~/Downloads/a.pdf",
                                                            {"Downloads/a.pdf"},
                                                            "",
                                                            {"Downloads/a.pdf"},
                                                            {},
                                                            -1},
                                           RecordedDownload{"chrome_older_than_the_download",
                                                            false,
                                                            "~/Downloads/a.pdf",
                                                            {"Downloads/a.pdf"},
                                                            "",
                                                            {"Downloads/a.pdf"},
                                                            {},
                                                            0,
                                                            3},
                                           RecordedDownload{"firefox_older_than_the_download",
                                                            true,
                                                            "file://~/Downloads/a.pdf",
                                                            {"Downloads/a.pdf"},
                                                            "",
                                                            {"Downloads/a.pdf"},
                                                            {},
                                                            0,
                                                            3}),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers the time between listing and erasing: the path was good when it was listed, so the
// erasing has to look again at what is there now.
TEST(RecordedDownloads, AFileSwappedForALinkAfterTheListingIsNotErasedNorItsTarget)
{
    Home home;
    const ChromeProfile profile = makeChromeProfile(home);
    const QString precious = home.home() + "/Documents/precious.txt";
    testsupport::writeFile(precious, "precious");
    CategoryInfo category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    // Stops here if the profile's own download is not listed, because the checks below would then
    // pass without anything having been tried.
    ASSERT_EQ(group(category, "Downloaded Files")->children.size(), 1);

    ASSERT_TRUE(QFile::remove(profile.downloadedFile));
    // The link takes exactly the recorded path, so the path by itself gives no hint of the change.
    ASSERT_TRUE(QFile::link(precious, profile.downloadedFile));
    checkWhole(category, "Downloaded Files");
    PrivacyFolderInfo::cleanChrome(category);
    // The link stays as well: it is not the file that was listed, so it is left alone and not
    // merely kept from being followed.
    EXPECT_TRUE(QFileInfo(profile.downloadedFile).isSymLink());
    EXPECT_EQ(readAll(precious), "precious");
}

TEST(RecordedDownloads, PathsAreDecodedOnlyFromFileUrls)
{
    // A plain path is taken letter by letter, so "%25" stays as it is.
    EXPECT_EQ(PrivacyInfos::recordedFilePath("/d/50%25 off.pdf"), "/d/50%25 off.pdf");
    // One round of decoding turns "%2525" into "%25" and "%20" into a space. A second round would
    // name "50% off.pdf", a different file.
    EXPECT_EQ(PrivacyInfos::recordedFilePath("file:///d/50%2525%20off.pdf"), "/d/50%25 off.pdf");
    // Decoded, this would read a/../../b. The parent steps only appear after decoding, so they
    // must be looked for in the decoded path.
    EXPECT_EQ(PrivacyInfos::recordedFilePath("file:///d/a%2F..%2F..%2Fb"), std::nullopt);
    // A URL that names a host does not stand for a file on this machine.
    EXPECT_EQ(PrivacyInfos::recordedFilePath("file://server/d/a.txt"), std::nullopt);
    // Even a harmless "." step is refused, and not tidied away, as are a relative path and an
    // empty text below.
    EXPECT_EQ(PrivacyInfos::recordedFilePath("/d/./a.txt"), std::nullopt);
    EXPECT_EQ(PrivacyInfos::recordedFilePath("d/a.txt"), std::nullopt);
    EXPECT_EQ(PrivacyInfos::recordedFilePath(""), std::nullopt);
}

// ---- storage folders ----

struct StorageCase {
    const char *name;
    // Chooses the profile, the listing and the cleaning function, so both browsers go through the
    // same steps.
    bool firefox;
};

class AStorageFolderThatIsALink : public ::testing::TestWithParam<StorageCase>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

// Two moments are tested: a folder swapped after it was listed, and one that is already a link
// when it is listed. In both, the target must keep its files.
TEST_P(AStorageFolderThatIsALink, IsNeitherListedNorEmptied)
{
    Home home;
    const QString documents = home.home() + "/Documents";
    testsupport::writeFile(documents + "/thesis.txt", "thesis");
    testsupport::writeFile(documents + "/notes/a.txt", "notes");
    // The profile is built once here, and only the path of its storage folder is kept. The lambdas
    // below read the same home again on each call.
    const QString storage =
        GetParam().firefox ? makeFirefoxProfile(home).storage : makeChromeProfile(home).localStorage;
    // A lambda because the listing is needed twice, once before and once after the swap.
    auto list = [&] {
        return GetParam().firefox ? PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", "")
                                  : PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    };
    auto clean = [&](CategoryInfo &category) {
        if (GetParam().firefox)
            PrivacyFolderInfo::cleanFirefox(category);
        else
            PrivacyFolderInfo::cleanChrome(category);
    };

    // Listed while it was a real folder, then swapped for a link whose target
    // holds the same names.
    testsupport::writeFile(storage + "/thesis.txt", "storage");
    // The remembered paths storage/thesis.txt and storage/notes/a.txt will resolve through the
    // link to files in Documents, so a delete by path alone would reach them.
    testsupport::writeFile(storage + "/notes/a.txt", "storage");
    CategoryInfo before = list();
    // Without listed entries the cleaning below would have nothing to do, and the test would prove
    // nothing.
    ASSERT_FALSE(group(before, "HTML5 Local Storage")->children.isEmpty());
    ASSERT_TRUE(QDir(storage).removeRecursively());
    ASSERT_TRUE(QFile::link(documents, storage));

    checkWhole(before, "HTML5 Local Storage");
    clean(before);
    EXPECT_EQ(entriesOf(documents), (QStringList{"notes", "thesis.txt"}));
    // The names could survive while the contents do not. The text here is "notes", where the file
    // of the same name in the storage folder said "storage".
    EXPECT_EQ(readAll(documents + "/notes/a.txt"), "notes");

    CategoryInfo after = list();
    EXPECT_TRUE(group(after, "HTML5 Local Storage")->children.isEmpty());
    // The group is checked although it has no entries, so a cleaning that empties the whole folder
    // of a checked group would be caught too.
    checkWhole(after, "HTML5 Local Storage");
    clean(after);
    EXPECT_EQ(entriesOf(documents), (QStringList{"notes", "thesis.txt"}));
}

// The opposite arrangement: the storage folder is real and one of its entries is a link. That
// entry may be erased, but only as a link.
TEST_P(AStorageFolderThatIsALink, InsideTheFolderOnlyTheLinkGoes)
{
    Home home;
    const QString documents = home.home() + "/Documents";
    testsupport::writeFile(documents + "/thesis.txt", "thesis");
    const QString storage =
        GetParam().firefox ? makeFirefoxProfile(home).storage : makeChromeProfile(home).localStorage;
    // Clears whatever the profile put there and makes the folder anew, so the link is its only
    // entry and the listing can be compared exactly.
    QDir(storage).removeRecursively();
    QDir().mkpath(storage);
    ASSERT_TRUE(QFile::link(documents, storage + "/site"));
    CategoryInfo category = GetParam().firefox ? PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", "")
                                               : PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    // The link shows up as one entry under its own name, and thesis.txt behind it is not listed.
    ASSERT_EQ(titles(group(category, "HTML5 Local Storage")), QStringList{"site"});

    checkWhole(category, "HTML5 Local Storage");
    if (GetParam().firefox)
        PrivacyFolderInfo::cleanFirefox(category);
    else
        PrivacyFolderInfo::cleanChrome(category);
    // isSymLink is asked because it looks at the link itself. exists() would follow it and could
    // be false for a link that is still there but has lost its target.
    EXPECT_FALSE(QFileInfo(storage + "/site").isSymLink());
    EXPECT_EQ(entriesOf(documents), QStringList{"thesis.txt"});
}

// Both tests above take this parameter, so the two browsers make four runs.
INSTANTIATE_TEST_SUITE_P(Browsers, AStorageFolderThatIsALink,
                         ::testing::Values(StorageCase{"chrome", false}, StorageCase{"firefox", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the Firefox profile ----

struct ProfileChoice {
    const char *name;
    // Only these folders exist in a case. An ini file may name others, which then lead nowhere.
    QStringList folders; // made under the profiles folder; "/" starts one under the home
    // A "~" in it is replaced by the home before writing, as an absolute Path needs the temporary
    // folder's real name.
    QString profilesIni;
    QString installsIni; // "" = none
    QString expected;    // under the profiles folder; "/" = under the home
};

class TheFirefoxProfile : public ::testing::TestWithParam<ProfileChoice>
{};

// Writes the ini files and folders of one case and asks for the profile folder. The history path
// is then checked to lie in that same folder, so the two answers cannot drift apart.
TEST_P(TheFirefoxProfile, IsTheOneFirefoxStartsWith)
{
    const ProfileChoice c = GetParam();
    Home home;
    const QString profiles = home.path(Paths::Location::FirefoxProfiles);
    // A leading slash means a place under the home, outside the profiles folder. "/elsewhere/my
    // profile" thus becomes home/elsewhere/my profile, while "x1.default" lies beside the ini
    // files.
    auto place = [&](const QString &name) { return name.startsWith('/') ? home.home() + name : profiles + "/" + name; };
    for (const QString &folder : c.folders)
        QDir().mkpath(place(folder));
    // A copy, because replace changes the string in place and the case is const.
    QString ini = c.profilesIni;
    testsupport::writeFile(profiles + "/profiles.ini", ini.replace("~", home.home()).toUtf8());
    // An empty text means that the file is not written at all, which differs from an empty file on
    // disk.
    if (!c.installsIni.isEmpty())
        testsupport::writeFile(profiles + "/installs.ini", c.installsIni.toUtf8());
    // Whatever order the folder lists its entries in.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PrivacyInfos::getFireFoxPath(), place(c.expected));
    EXPECT_EQ(PrivacyInfos::firefoxHistoryPath(), place(c.expected) + "/places.sqlite");
}

// The cases show the order of precedence. The install's Default wins over a profile marked
// Default=1, whether it stands in installs.ini or in an Install section of profiles.ini. Without
// an install the marked profile is taken, even when another folder ends in default-release. If the
// files name only folders that do not exist, the one found on disk is used. The comma case guards
// against an ini reader that would split "a,b.default-release" into a list of two values.
INSTANTIATE_TEST_SUITE_P(
    Files, TheFirefoxProfile,
    ::testing::Values(ProfileChoice{"install_default_over_a_stale_default",
                                    {"x1.default", "y2.default-release"},
                                    "[Profile1]\nName=default\nIsRelative=1\nPath=x1.default\nDefault=1\n\n"
                                    "[Profile0]\nName=default-release\nIsRelative=1\nPath=y2.default-release\n\n"
                                    "[General]\nStartWithLastProfile=1\nVersion=2\n",
                                    "[4F96D1932A9F858E]\nDefault=y2.default-release\nLocked=1\n",
                                    "y2.default-release"},
                      ProfileChoice{"install_section_of_profiles_ini",
                                    {"x1.default", "y2.default-release"},
                                    "[Install4F96D1932A9F858E]\nDefault=y2.default-release\nLocked=1\n\n"
                                    "[Profile1]\nName=default\nIsRelative=1\nPath=x1.default\nDefault=1\n\n"
                                    "[Profile0]\nName=default-release\nIsRelative=1\nPath=y2.default-release\n",
                                    "",
                                    "y2.default-release"},
                      ProfileChoice{"marked_default_without_an_install",
                                    {"x1.default-release", "y2.default"},
                                    "[Profile0]\nName=default-release\nIsRelative=1\nPath=x1.default-release\n\n"
                                    "[Profile1]\nName=work\nIsRelative=1\nPath=y2.default\nDefault=1\n",
                                    "",
                                    "y2.default"},
                      ProfileChoice{"absolute_path",
                                    {"x1.default", "/elsewhere/my profile"},
                                    "[Profile0]\nName=mine\nIsRelative=0\nPath=~/elsewhere/my profile\nDefault=1\n",
                                    "",
                                    "/elsewhere/my profile"},
                      ProfileChoice{"a_profile_name_with_a_comma",
                                    {"x1.default", "a,b.default-release"},
                                    "[Profile0]\nName=a\nIsRelative=1\nPath=a,b.default-release\nDefault=1\n",
                                    "",
                                    "a,b.default-release"},
                      ProfileChoice{"files_naming_no_existing_folder",
                                    {"x1.default"},
                                    "[Profile0]\nName=gone\nIsRelative=1\nPath=gone.default-release\nDefault=1\n",
                                    "[4F96D1932A9F858E]\nDefault=gone.default-release\n",
                                    "x1.default"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Chrome's cookie databases ----

namespace {

// Makes a cookie database with one row. The number given to the row differs by one between the
// Network database and the old one, so that the two rows are not told apart by host alone.
void makeCookies(const QString &path, const QString &host)
{
    makeDatabase(path,
                 chromeCookiesSchema()
                     + chromeCookieRow(path.contains("Network") ? 13300000000000001 : 13300000000000002, host, "x"));
}

} // namespace

struct CookieFiles {
    const char *name;
    QString browserFolder; // under ~/.config
    bool network;          // Default/Network/Cookies
    bool old;              // Default/Cookies
    // Written in sorted order, because the test sorts what it finds before comparing. There is one
    // host per database, so the length is also the number of rows at the start.
    QStringList hosts;
};

class ChromeCookies : public ::testing::TestWithParam<CookieFiles>
{
protected:
    void SetUp() override { SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50)); }
};

// Erases in two steps: first a single row, then the whole group. With two databases, the first
// step shows that a row is erased only where it came from, the second that both files are reached.
TEST_P(ChromeCookies, AreListedAndErasedFromEveryDatabase)
{
    const CookieFiles c = GetParam();
    Home home;
    const QString profile = home.home() + "/.config/" + c.browserFolder + "/Default";
    QDir().mkpath(profile);
    // Collects only the databases that were made, so that the counts below never ask about a file
    // the case does not have.
    QStringList files;
    if (c.network) {
        makeCookies(profile + "/Network/Cookies", ".network.test");
        files.append(profile + "/Network/Cookies");
    }
    if (c.old) {
        makeCookies(profile + "/Cookies", ".old.test");
        files.append(profile + "/Cookies");
    }

    CategoryInfo category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    QStringList listed = titles(group(category, "Cookies"));
    // The order in which the databases are read is left open; only the set of hosts matters.
    listed.sort();
    EXPECT_EQ(listed, c.hosts);

    // Checks just the first entry. In the "both" case, one of the two hosts must go and the other
    // stay.
    check(category, "Cookies", {0});
    PrivacyFolderInfo::cleanChrome(category);
    int left = 0;
    for (const QString &file : files)
        left += countRows(file, "cookies");
    // The rows are counted over all files together, since the first entry may come from either
    // database. For "both" that is 2 - 1 = 1, for a single database 1 - 1 = 0.
    EXPECT_EQ(left, c.hosts.size() - 1);
    // The cleaning also takes the erased entry out of the category, so the caller sees the new
    // state without listing again.
    EXPECT_EQ(group(category, "Cookies")->children.size(), c.hosts.size() - 1);

    // Uses the category as the first cleaning left it. With a single host the group is empty by
    // now, and cleaning it again must do no harm.
    checkWhole(category, "Cookies");
    PrivacyFolderInfo::cleanChrome(category);
    for (const QString &file : files)
        EXPECT_EQ(countRows(file, "cookies"), 0) << file.toStdString();
}

// The chromium case differs only in the browser's folder under .config. It shows that the same
// call finds that browser's profile when Google Chrome's is not there.
INSTANTIATE_TEST_SUITE_P(Layouts, ChromeCookies,
                         ::testing::Values(CookieFiles{"network_only", "google-chrome", true, false, {".network.test"}},
                                           CookieFiles{
                                               "both", "google-chrome", true, true, {".network.test", ".old.test"}},
                                           CookieFiles{"chromium", "chromium", true, false, {".network.test"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a running browser ----

TEST(ARunningBrowser, MarksTheGroupsOfTheDatabaseItHolds)
{
    // No waiting at all: a database that is held is reported at once. With a longer timeout, each
    // listing under a lock would wait that time out first.
    SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(0));
    Home home;
    const ChromeProfile profile = makeChromeProfile(home);
    {
        // The lock lasts as long as this object, so the block around it decides when the database
        // is free again.
        Lock history(profile.history);
        const CategoryInfo category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
        // These four groups are read from the one history database, so a single lock has to mark
        // them all.
        for (const QString &title : {QStringLiteral("Visit History"), QStringLiteral("Downloads History"),
                                     QStringLiteral("Downloaded Files"), QStringLiteral("Search History")}) {
            EXPECT_TRUE(PrivacyInfos::isHeldByBrowser(*group(category, title))) << title.toStdString();
            // A held group looks as empty as one without entries. Only the mark checked above
            // tells a user that there may be more.
            EXPECT_TRUE(group(category, title)->children.isEmpty());
        }
        EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*group(category, "Cookies")));
        // Cookies have a database of their own, so they are listed in full while the history is
        // held.
        EXPECT_EQ(group(category, "Cookies")->children.size(), 3);
    }
    {
        // The same the other way round. The history lock has ended with its block, so the visits
        // can be read again.
        Lock cookies(profile.cookies);
        const CategoryInfo category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
        EXPECT_TRUE(PrivacyInfos::isHeldByBrowser(*group(category, "Cookies")));
        EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*group(category, "Visit History")));
        EXPECT_EQ(group(category, "Visit History")->children.size(), 4);
    }
    // Lists once more with both locks gone: the mark belongs to a listing and not to the database,
    // so none may remain.
    const CategoryInfo category = PrivacyInfos::getChromeInfoList("Chrome", "chrome", "");
    for (const DetailInfoRef &g : category.details)
        EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*g)) << g->title.toStdString();
    // The timeout is a shared setting and not part of the home, so a longer one is put back for
    // the tests that run after this one in the same process.
    SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000));
}

// Three databases of one profile are each unreadable for a different reason, and only the locked
// one may count as held by the browser. A missing or damaged file would not become readable by
// closing the browser.
TEST(ARunningBrowser, IsToldApartFromAMissingOrDamagedDatabase)
{
    SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(0));
    Home home;
    const FirefoxProfile profile = makeFirefoxProfile(home);
    // A profile without a cookie database. The listing must treat this as nothing to show.
    QFile::remove(profile.cookies);
    // Overwrites the form history with text that is no SQLite database, so reading it fails with
    // an error other than a lock.
    testsupport::writeFile(profile.formHistory, "not a database");
    // The real lock in the same listing shows that the marking works at all, so the two negative
    // answers below mean something.
    Lock places(profile.places);
    const CategoryInfo category = PrivacyInfos::getFireFoxInfoList("Firefox", "firefox", "");
    EXPECT_TRUE(PrivacyInfos::isHeldByBrowser(*group(category, "Visit History")));
    EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*group(category, "Cookies")));
    EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*group(category, "Auto Fill History")));
    // Puts back the longer wait, as at the end of the test above.
    SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(2000));
}
