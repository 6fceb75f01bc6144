/*
 * Covers the service that ties the newer matcher to what is shown for an application: the progress
 * step, the shared tables, the table from application entries to leftovers, and the category built
 * for one bundle. The match table gives lists of paths by entry name, and a list of that form is
 * what the category builder takes along with the bundle and a number. Bundles and leftovers are
 * real files in a temporary tree, since sizes are read from disk.
 */
#include "engines/uninstaller/UninstallService.h"

#include "engines/uninstaller/UninstallFolderInfo.h"

#include "UninstallerFixture.h"

#include <gtest/gtest.h>

using testsupport::makeDir;
using testsupport::writeFile;

TEST(UninstallService, ScanStepIsTheSameShareForEveryReport)
{
    // The values fit one share out of the number of names plus two: no names give 1/2, three give
    // 1/5 and eight give 1/10.
    const std::pair<qsizetype, float> cases[] = {{0, 0.5f}, {3, 0.2f}, {8, 0.1f}};
    for (const auto &[names, step] : cases)
        EXPECT_FLOAT_EQ(UninstallService::scanStep(names), step) << names;
}

TEST(UninstallService, TablesAreTheMatchersOwn)
{
    EXPECT_EQ(UninstallService::WHITE_LIST(), UninstallFolderInfo::WHITE_LIST());
    // The size is fixed, so a change to the table has to be repeated here.
    EXPECT_EQ(UninstallService::BLACK_LIST().size(), 37);
    EXPECT_EQ(UninstallService::moduleIndex, 8);
}

TEST(UninstallService, MatchTableByIdentifierAndOnlyForEntriesOfTheFolder)
{
    UninstallerFixture f;
    const QString apps = UninstallService::path(f.paths);
    UninstallerFixture::makeBundle(apps + QStringLiteral("/Foo.app"), QStringLiteral("com.foo.Foo"));
    UninstallerFixture::makeBundle(apps + QStringLiteral("/Browser.app"), QStringLiteral("com.google.Chrome"));
    UninstallerFixture::makeBundle(apps + QStringLiteral("/Chrome Tools.app"), QStringLiteral("com.other.tools"));
    // Bar gets a real bundle and a real leftover, so its absence from the table is due to the form
    // of its entry and not to a lack of matches.
    UninstallerFixture::makeBundle(f.at(QStringLiteral("Elsewhere/Bar.app")), QStringLiteral("com.bar.Bar"));
    const QString fooSupport = f.inHome(QStringLiteral("Library/Application Support/Foo"));
    const QString barSupport = f.inHome(QStringLiteral("Library/Application Support/Bar"));
    const QString chromePrefs = f.inHome(QStringLiteral("Library/Preferences/com.google.Chrome.plist"));
    makeDir(fooSupport);
    makeDir(barSupport);
    writeFile(chromePrefs, "x");

    const QHash<QString, QStringList> table = UninstallService::matchTable(
        {QStringLiteral("Foo.app"), QStringLiteral("Browser.app"), QStringLiteral("Chrome Tools.app"),
         QStringLiteral("../Elsewhere/Bar.app"), QStringLiteral(".."), QString()},
        apps, f.paths);
    EXPECT_EQ(table.value(QStringLiteral("Foo.app")), QStringList{fooSupport + QLatin1Char('/')});
    EXPECT_EQ(table.value(QStringLiteral("Browser.app")), QStringList{chromePrefs});
    // "Chrome" in a name is no reason to offer Chrome's files.
    EXPECT_TRUE(table.contains(QStringLiteral("Chrome Tools.app")));
    // Looking up a missing key also gives an empty list, so the contains check before this line is
    // what separates an application without leftovers from one that was not accepted.
    EXPECT_TRUE(table.value(QStringLiteral("Chrome Tools.app")).isEmpty());
    // Six entries go in and three keys come out: the one with "../", the bare ".." and the empty
    // one are left out.
    EXPECT_EQ(table.size(), 3);
}

TEST(UninstallService, AppCategoryListsTheBundleFirstAndAddsUpSizes)
{
    UninstallerFixture f;
    const QString bundle = UninstallerFixture::makeBundle(f.at(QStringLiteral("Applications/Foo.app")),
                                                          QStringLiteral("com.foo.Foo"), 100);
    const QString file = f.inHome(QStringLiteral("Library/Preferences/com.foo.Foo.plist"));
    writeFile(file, QByteArray(30, 'p'));
    const QString folder = f.inHome(QStringLiteral("Library/Application Support/Foo"));
    UninstallerFixture::makeFolderWithFile(folder, 40);
    // This path is only named, not created, so it stands for a leftover that has vanished before
    // the category is built.
    const QString gone = f.inHome(QStringLiteral("Library/Containers/com.foo.Foo"));
    QTemporaryDir outside;
    writeFile(outside.path() + QStringLiteral("/big"), QByteArray(5000, 'b'));
    const QString link = f.inHome(QStringLiteral("Library/Containers/com.foo.Foo.link"));
    UninstallerFixture::link(outside.path(), link);

    // The bundle is measured alone first, and its size then serves as the expected size of the
    // first record in the longer list.
    const Category alone = UninstallService::appCategory(bundle, {}, 0);
    ASSERT_EQ(alone.files.size(), 1);
    EXPECT_EQ(alone.size, alone.files.first()->size);
    EXPECT_GE(alone.size, 100);
    EXPECT_EQ(alone.title, QStringLiteral("Foo.app"));
    EXPECT_EQ(alone.description, bundle);
    EXPECT_EQ(alone.url.url, bundle);
    EXPECT_EQ(alone.type, QStringLiteral("app"));
    EXPECT_EQ(alone.image, QStringLiteral("App_Cache"));
    EXPECT_EQ(alone.finder, 0);

    // Records follow the order of the arguments after the bundle, so the fixed indexes below
    // depend on this list.
    const Category category = UninstallService::appCategory(bundle, {file, folder + QLatin1Char('/'), gone, link}, 4);
    ASSERT_EQ(category.files.size(), 5);
    struct Expected {
        QString name;
        qint64 size;
        bool folder;
    };
    // The vanished container keeps its place as a record named "app" with size 0. The link keeps
    // its own name but counts 0, not the 5000 bytes behind it, and is not marked as a folder.
    const Expected expected[] = {{QStringLiteral("Foo.app"), alone.size, true},
                                 {QStringLiteral("com.foo.Foo.plist"), 30, false},
                                 {QStringLiteral("Foo"), category.files.at(2)->size, true},
                                 {QStringLiteral("app"), 0, false},
                                 {QStringLiteral("com.foo.Foo.link"), 0, false}};
    qint64 sum = 0;
    for (int i = 0; i < 5; ++i) {
        const FolderInfoRef &record = category.files.at(i);
        EXPECT_EQ(record->findex, i);
        EXPECT_EQ(record->name, expected[i].name) << i;
        EXPECT_EQ(record->size, expected[i].size) << i;
        EXPECT_EQ(record->isFolder, expected[i].folder) << i;
        sum += record->size;
    }
    EXPECT_GE(category.files.at(2)->size, 40);
    // The folder is checked against bounds, from the 40 bytes put in it to below the 5000 bytes of
    // the linked file, and not against an exact size.
    EXPECT_LT(category.files.at(2)->size, 5000);
    EXPECT_EQ(category.size, sum);
    EXPECT_EQ(category.finder, 4);
    // Without a bundle at the path the title falls back to a fixed text instead of the entry name
    // Gone.app.
    EXPECT_EQ(UninstallService::appCategory(f.at(QStringLiteral("Applications/Gone.app")), {}, 1).title,
              QStringLiteral("no name"));
}
