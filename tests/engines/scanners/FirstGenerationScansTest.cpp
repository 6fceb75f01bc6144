// The older scans on the first-generation module list.
#include "JunkFixtures.h"

#include "engines/scanners/ApplicationJunkService.h"
#include "engines/scanners/JunkFileService.h"
#include "engines/scanners/LargeAndOldFileFolderInfo.h"

#include <QSet>
#include <QTimeZone>

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::setModified;
using testsupport::writeSized;
using Location = Paths::Location;

namespace {

// What one first-generation scan reported, in order. Reports still on their
// way to the main queue when a test ends reach a record that outlives it.
struct ReportData {
    // Path text and size of each progress report, in order of arrival. Some scans put a message in
    // the path, which the mail tests look for.
    std::vector<std::pair<QString, qint64>> progress;
    std::vector<float> percents;
    int doneCalls = 0;
    // Stays true once a progress or percent report has arrived after the done call.
    bool reportAfterDone = false;

    // Adds in float, so shares such as 1/3 do not sum exactly and tests compare with a tolerance.
    float sum() const
    {
        float s = 0;
        for (float f : percents)
            s += f;
        return s;
    }
};

struct Reports {
    std::shared_ptr<ReportData> d = std::make_shared<ReportData>();

    ReportData *operator->() const { return d.get(); }
    FolderInfo::Progress onProgress() const
    {
        // The callback holds its own share of the record, so it stays valid after the Reports
        // object is gone. Copies of Reports, like the one run() returns, see the same data.
        return [d = d](const QString &path, qint64 size) {
            d->reportAfterDone = d->reportAfterDone || d->doneCalls > 0;
            d->progress.emplace_back(path, size);
        };
    }
    FolderInfo::ShowPercent onPercent() const
    {
        return [d = d](float f) {
            d->reportAfterDone = d->reportAfterDone || d->doneCalls > 0;
            d->percents.push_back(f);
        };
    }
    std::function<void()> onDone() const
    {
        // Counting instead of setting a flag lets a test notice a second done call.
        return [d = d] { d->doneCalls += 1; };
    }
};

// The type doubles as the title. The single url and the list of urls are separate ways to name
// roots, and a test usually fills just one of them.
Category category(const QString &type, const QString &url, qint64 state = 0, QList<FolderUrl> urls = {})
{
    Category c;
    c.title = type;
    c.type = type;
    c.url = FolderUrl(url);
    c.urls = std::move(urls);
    c.state = state;
    return c;
}

// Services find their module by its position, so tests put empty modules in front to move the
// filled one to the right index.
Module module(QList<Category> categories)
{
    Module m;
    m.title = "m";
    m.categories = std::move(categories);
    return m;
}

// Produces the percent-encoded URL text that categories store, so a space in a path becomes "%20".
QString dirText(const QString &path)
{
    return folderURL(path).toString(QUrl::FullyEncoded);
}

// Sorting makes comparisons independent of the order in which folders are read. Repeated names are
// kept, so an item listed twice fails the comparison.
QStringList names(const QList<FolderInfoRef> &list)
{
    QStringList out;
    for (const auto &f : list)
        out.append(f->name);
    out.sort();
    return out;
}

class ApplicationJunkTest : public JunkHome
{
protected:
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::MacOS);
        locale.names = {{"fr", "French"}, {"ja", "Japanese"}};
    }

    Reports run()
    {
        Reports r;
        ApplicationJunkService::scan(r.onProgress(), r.onPercent(), r.onDone());
        EXPECT_TRUE(testsupport::spinUntil([&] { return r->doneCalls > 0; }));
        // Keeps spinning for 20 ms after done so that a late report has time to arrive and set
        // reportAfterDone. The condition is never true, so its result means nothing and is
        // dropped.
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(20));
        return r;
    }
};

} // namespace

TEST_F(ApplicationJunkTest, FillsTheMailBackupAndLanguageCategoriesAndLeavesTheOthers)
{
    const QString mail = at(Location::Mail);
    // The keys of the account dictionary are folder names below V2. Followed literally, the second
    // key climbs from V2 past Mail and Library to the home folder, reaching the "escape" folder
    // written below, whose file must not be listed.
    writePlist(mail + "/PersistenceInfo.plist",
               QVariantMap{{"LastUsedVersionDirectoryName", "V2"},
                           {"AccountDirectories", QVariantMap{{"acct", "IMAP"}, {"../../../escape", "x"}}},
                           {"Other", qint64(1)}});
    writeSized(mail + "/V2/acct/INBOX/Attachments/1/report.pdf", 30);
    writeSized(mail + "/V2/acct/INBOX/Messages/1.emlx", 5);
    writeSized(home("escape/Attachments/secret.pdf"), 99);

    const QString backups = at(Location::MobileSyncBackup);
    // The backup's name is built from this list as "Phone--iPhone", and its date comes from here
    // too. The folder without such a list and the hidden one must both be left out.
    writePlist(backups + "/A/Info.plist",
               QVariantMap{{"Display Name", "Phone"},
                           {"Product Name", "iPhone"},
                           {"Last Backup Date", QDateTime(QDate(2020, 1, 2), QTime(3, 4), QTimeZone::utc())}});
    writeSized(backups + "/A/data", 100);
    writeSized(backups + "/NoInfo/data", 7);
    writePlist(backups + "/.hidden/Info.plist", QVariantMap{});

    const QString apps = at(Location::Applications);
    // Only the French folder counts, so Editor.app comes to 40 and not 80. Safari.app must not
    // appear, although Japanese is a known language in this fixture.
    writeSized(apps + "/Editor.app/Contents/Resources/fr.lproj/a", 40);
    writeSized(apps + "/Editor.app/Contents/Resources/en.lproj/a", 40);
    writeSized(apps + "/Safari.app/Contents/Resources/ja.lproj/a", 40);

    Category untouched = category("Folder", dirText(home("other")));
    // A recognizable size on a category of another type shows whether the scan wrote to it.
    untouched.size = 12345;
    // Three empty modules put the filled one at index 3.
    ModuleListGuard modules({module({}), module({}), module({}),
                             module({category("Mail", dirText(mail)), category("iTunes", dirText(backups)),
                                     category("Localization", ""), untouched})});
    const Reports r = run();
    EXPECT_EQ(r->doneCalls, 1);
    EXPECT_FALSE(r->reportAfterDone);

    const QList<Category> &cats = ModuleListGuard::categories(ApplicationJunkService::moduleIndex);
    ASSERT_EQ(cats.size(), 4);
    EXPECT_EQ(names(cats[0].files), QStringList{"report.pdf"}) << "nothing from outside Mail's folder";
    EXPECT_EQ(cats[0].size, 30);

    ASSERT_EQ(cats[1].files.size(), 1);
    EXPECT_EQ(cats[1].files[0]->name, "Phone--iPhone");
    EXPECT_EQ(cats[1].files[0]->date, QDateTime(QDate(2020, 1, 2), QTime(3, 4), QTimeZone::utc()));
    // The folder also holds Info.plist, so its size is more than the 100 bytes of data and is
    // measured instead of written out.
    EXPECT_EQ(cats[1].files[0]->size, FolderInfo::getFolderSize(folderURL(backups + "/A")));
    EXPECT_FALSE(cats[1].files[0]->isFolder);

    ASSERT_EQ(cats[2].files.size(), 1);
    const FolderInfoRef editor = cats[2].files[0];
    EXPECT_EQ(editor->name, "Editor.app");
    EXPECT_EQ(editor->size, 40);
    // The application is the item, and each removable language is a child shown under its display
    // name: "fr" becomes "French".
    ASSERT_EQ(editor->children.size(), 1);
    EXPECT_EQ(editor->children[0]->name, "French");
    EXPECT_EQ(cats[3].size, 12345);

    bool mailMessage = false;
    // The account's value, "IMAP", is appended to the message text without a space.
    for (const auto &[path, size] : r->progress)
        mailMessage = mailMessage || path == "Scanning Mail Attachments FromIMAP";
    EXPECT_TRUE(mailMessage);
}

// Each of the three top-level keys is worth 1/3, and the accounts split their key's third between
// them. That gives 1/3 + 1/3 + 1/6 + 1/6 = 1 in four reports, so progress completes even when no
// account folder exists.
TEST_F(ApplicationJunkTest, TheMailSharesFollowThePreferenceKeys)
{
    const QString mail = at(Location::Mail);
    writePlist(mail + "/PersistenceInfo.plist",
               QVariantMap{{"A", qint64(1)}, {"AccountDirectories", QVariantMap{{"x", "X"}, {"y", "Y"}}}, {"B", "b"}});
    ModuleListGuard modules({module({}), module({}), module({}), module({category("Mail", dirText(mail))})});
    const Reports r = run();
    // two keys of 1/3, two missing accounts of 1/6
    ASSERT_EQ(r->percents.size(), 4u);
    EXPECT_NEAR(r->sum(), 1.0f, 1e-5);
    int messages = 0;
    for (const auto &[path, size] : r->progress)
        messages += path.startsWith("Scanning Mail Attachments From");
    EXPECT_EQ(messages, 2);
}

TEST_F(ApplicationJunkTest, MissingSourcesGiveEmptyCategories)
{
    ModuleListGuard modules(
        {module({}), module({}), module({}),
         module({category("Mail", dirText(home("nomail"))), category("iTunes", dirText(home("none")))})});
    const Reports r = run();
    const QList<Category> &cats = ModuleListGuard::categories(3);
    EXPECT_TRUE(cats[0].files.isEmpty());
    EXPECT_TRUE(cats[1].files.isEmpty());
    EXPECT_EQ(r->percents, std::vector<float>{1.0f})
        << "Mail's missing file reports 1.0; a missing backup root nothing";
}

// The list has a single module, so the index the scan wants is out of range. It must neither add a
// module nor leave the caller waiting for done.
TEST_F(ApplicationJunkTest, WithoutTheModuleDoneStillComes)
{
    ModuleListGuard modules({module({})});
    const Reports r = run();
    EXPECT_EQ(r->doneCalls, 1);
    EXPECT_EQ(AppModuleService::appModules().size(), 1);
}

namespace {

struct BriefCase {
    const char *name;
    const char *image;
};

class ChangeLanguageBrieflyTest : public ::testing::TestWithParam<BriefCase>
{};

} // namespace

TEST_P(ChangeLanguageBrieflyTest, NamesTheImageOfALanguage)
{
    EXPECT_EQ(ApplicationJunkService::changeLanguageBriefly(GetParam().name), QString(GetParam().image));
}

// Three Chinese variants get separate images: hk, tw and cn. Other regional codes lose their
// region, as "pt_BR" gives "pt". French, Italian and Russian are also known by full name, while
// Korean, Arabic and Spanish come back unchanged. "uk" gets the "en" image.
INSTANTIATE_TEST_SUITE_P(Names, ChangeLanguageBrieflyTest,
                         ::testing::Values(BriefCase{"ar", "ar"}, BriefCase{"zh_HK", "hk"}, BriefCase{"zh_TW", "tw"},
                                           BriefCase{"zh_Hans", "cn"}, BriefCase{"French", "fr"}, BriefCase{"de", "de"},
                                           BriefCase{"Italian", "it"}, BriefCase{"pt_BR", "pt"},
                                           BriefCase{"Russian", "ru"}, BriefCase{"en_GB", "en"}, BriefCase{"uk", "en"},
                                           BriefCase{"ko", "ko"}, BriefCase{"Korean", "Korean"},
                                           BriefCase{"Arabic", "Arabic"}, BriefCase{"Spanish", "Spanish"}));

namespace {

class JunkFileTest : public JunkHome
{
protected:
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::MacOS);
    }

    // Returns as soon as done arrives, without the extra wait of the application scan, since these
    // tests do not check for late reports.
    Reports run()
    {
        Reports r;
        JunkFileService::scan(r.onProgress(), r.onPercent(), r.onDone());
        EXPECT_TRUE(testsupport::spinUntil([&] { return r->doneCalls > 0; }));
        return r;
    }
};

} // namespace

TEST_F(JunkFileTest, FillsPhotosCachesAndFoldersAndReportsOneShareEach)
{
    const QString lib = at(Location::PhotosLibrary);
    // Only the face and master folders count, giving 3 + 4 = 7. The file under "other" must be
    // left out.
    writeSized(lib + "/resources/media/face/a.jpg", 3);
    writeSized(lib + "/resources/media/master/2020/b.jpg", 4);
    writeSized(lib + "/resources/media/other/c.jpg", 5);
    writeSized(home("Documents/old.txt"), 6);
    writeSized(home("Documents/sub/new.txt"), 7);
    const QString caches = at(Location::Caches);
    // A folder directly below a root is one item with the size of its contents: "com.a" and "b.db"
    // make 8 + 9 = 17. In the same way "old.txt" and "sub" make 6 + 7 = 13.
    writeSized(caches + "/com.a/x", 8);
    writeSized(caches + "/b.db", 9);

    ModuleListGuard modules(
        {module({}), module({}),
         module({category("Photo", "", -1), category("System_Cache", "", 1, {FolderUrl(dirText(caches))}),
                 category("Folder", dirText(home("Documents")), -1), category("Folder", "")})});
    const Reports r = run();
    const QList<Category> &cats = ModuleListGuard::categories(JunkFileService::moduleIndex);
    ASSERT_EQ(cats.size(), 4);
    EXPECT_EQ(names(cats[0].files), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(cats[0].size, 7);
    // The photo category went in with state -1 and must come out with 0, and its items are
    // unchecked to match. The cache category keeps 1, so its items are checked.
    EXPECT_EQ(cats[0].state, 0);
    for (const auto &f : cats[0].files) {
        EXPECT_EQ(f->findex, 0) << "each cache folder numbers its own from 0";
        EXPECT_EQ(f->checked, 0);
    }
    EXPECT_EQ(names(cats[1].files), (QStringList{"b.db", "com.a"}));
    EXPECT_EQ(cats[1].size, 17);
    for (const auto &f : cats[1].files)
        EXPECT_EQ(f->checked, 1);
    EXPECT_EQ(names(cats[2].files), (QStringList{"old.txt", "sub"}));
    EXPECT_EQ(cats[2].size, 13);
    EXPECT_TRUE(cats[3].files.isEmpty());
    ASSERT_FALSE(r->percents.empty());
    EXPECT_EQ(r->percents.front(), 0.0f);
    // One opening report of 0 is followed by one per category. Each category is worth a full 1, so
    // the sum is 4 here, even with the last category having no root.
    EXPECT_EQ(r->percents.size(), 5u);
    EXPECT_NEAR(r->sum(), 4.0f, 1e-5);
}

TEST_F(JunkFileTest, ASystemCacheTakesWhatTheUserMayDeleteAndEntersTheRest)
{
    const QString caches = at(Location::Caches);
    // With the entries of the caches folder undeletable, the scan has to go one level down: "open"
    // yields "x", and "locked" yields "inner" and "z". "inner" may be deleted whole, so it is
    // listed itself and its file "y" is not.
    writeSized(caches + "/open/x", 1);
    writeSized(caches + "/locked/inner/y", 2);
    writeSized(caches + "/locked/z", 3);
    // the caches folder's own entries stay; what lies inside them may go
    Undeletable guard(caches);
    // Some environments, such as a privileged user, ignore folder permissions. The test is skipped
    // there because its starting condition cannot be produced.
    if (!guard.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";
    ModuleListGuard modules(
        {module({}), module({}), module({category("System_Cache", "", 0, {FolderUrl(dirText(caches))})})});
    run();
    EXPECT_EQ(names(ModuleListGuard::categories(2)[0].files), (QStringList{"inner", "x", "z"}));
}

TEST_F(JunkFileTest, WithoutAPhotosLibraryThePhotoCategoryIsLeftAsItWas)
{
    Category photo = category("Photo", "");
    // The marker size must survive: a missing library leaves the category alone and does not reset
    // it to 0. Only the opening 0 is reported, with no share for the category.
    photo.size = 77;
    ModuleListGuard modules({module({}), module({}), module({photo})});
    const Reports r = run();
    EXPECT_EQ(ModuleListGuard::categories(2)[0].size, 77);
    EXPECT_EQ(r->percents, std::vector<float>{0.0f});
}

TEST_F(JunkFileTest, FourRootsReportAQuarterEachAndNumberTheirItemsAcross)
{
    writeSized(home("r1/a"), 1);
    writeSized(home("r2/b"), 1);
    writeSized(home("r2/c"), 1);
    ModuleListGuard modules(
        {module({}), module({}),
         module({category("Folder", "", 0,
                          {FolderUrl(dirText(home("r1"))), FolderUrl(dirText(home("r2"))),
                           FolderUrl(dirText(home("gone"))), FolderUrl(dirText(home("gone2")))})})});
    const Reports r = run();
    const QList<FolderInfoRef> &files = ModuleListGuard::categories(2)[0].files;
    ASSERT_EQ(files.size(), 3);
    // Numbering runs on from one root to the next: the file in r1 gets 0 and the two in r2 get 1
    // and 2, so an index matches the position in the joined list.
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i]->findex, i);
    // Missing roots still report their quarter, otherwise progress would stop at 0.5. A quarter is
    // exact in binary, so the floats can be compared directly.
    EXPECT_EQ(r->percents, (std::vector<float>{0.0f, 0.25f, 0.25f, 0.25f, 0.25f}));
}

namespace {

class LargeAndOldFolderInfoTest : public JunkHome
{
protected:
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::Linux);
    }
};

} // namespace

// Each file must land in exactly one category. At 800 days "old.txt" is also older than 30 days,
// but it is listed only under one year. At 60 days "stale.txt" falls in the 30-day category, and
// "fresh.txt" is neither large nor old.
TEST_F(LargeAndOldFolderInfoTest, FilesTheHomesFilesBySizeAndAge)
{
    constexpr qint64 MiB = 1024 * 1024;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeSized(home("big.iso"), 200 * MiB);
    writeSized(home("Music/medium.flac"), 10 * MiB);
    writeSized(home("old.txt"), 10);
    // The time is set after writing, because writing would move it back to the present.
    setModified(home("old.txt"), now.addDays(-800));
    writeSized(home("Documents/stale.txt"), 10);
    setModified(home("Documents/stale.txt"), now.addDays(-60));
    writeSized(home("fresh.txt"), 10);

    Category other = category("Folder", "");
    other.size = 5;
    const QList<Category> in{
        category("LargeAndOldFilesLargeThan100", ""), category("LargeAndOldFilesBetween5To100", ""),
        category("LargeAndOldFilesOldThan1Year", ""), category("LargeAndOldFilesOldThan30Days", ""), other};
    Reports r;
    // This call returns a new list and leaves its input alone, unlike the services above, which
    // fill the shared module list.
    const QList<Category> out = LargeAndOldFileFolderInfo::getLargeAndOldFileInfoList(
        in, r.onProgress(), r.onPercent(), [](const URLResourceValues &v) {
            // Folders are kept out of the result but still walked, which is how the files in Music
            // and Documents are reached. An entry whose kind is unknown is treated as a file.
            return v.isDirectory().value_or(false) ? FilterType::SkipSelf : FilterType::NoSkip;
        });
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(names(out[0].files), QStringList{"big.iso"});
    EXPECT_EQ(names(out[1].files), QStringList{"medium.flac"});
    EXPECT_EQ(names(out[2].files), QStringList{"old.txt"});
    EXPECT_EQ(names(out[3].files), QStringList{"stale.txt"});
    EXPECT_EQ(out[0].size, 200 * MiB);
    // A category of another type passes through in its place, without files and with its size of 5
    // intact.
    EXPECT_TRUE(out[4].files.isEmpty());
    EXPECT_EQ(out[4].size, 5);
}
