/*
 * Tests the older matcher, which starts from an application bundle lying in a Trash folder and
 * looks for items whose whole name equals the application's name or identifier. The lower steps
 * are tested separately: making the name term, looking in one folder, comparing listings, dropping
 * white-listed names and walking a directory. The last test runs the complete check, from
 * candidate names to numbered categories with their records and sizes. Every tree is temporary,
 * and found folders carry a trailing slash.
 */
#include "engines/uninstaller/UninstallInfo.h"

#include "UninstallerFixture.h"

#include <gtest/gtest.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Foo.app (com.example.foo) in a Trash of the temporary tree and the items
// around it: whether the older matcher finds each.
struct InfoItem {
    const char *path; // below the temporary root; "~/" is the home
    bool folder;
    bool found;
};

// The whole-name rule shows in two rows: com.example.foo in LaunchAgents is found, while
// com.example.foo.plist in Preferences is not, because the ending makes it a different name.
const InfoItem kItems[] = {
    {"~/Library/Application Support/Foo", true, true},
    {"~/Library/Containers/com.example.foo", true, true},
    {"Library/LaunchAgents/com.example.foo", false, true},
    {"Users/Shared/Foo", true, true},
    // Whole names only, direct children only, nothing hidden.
    {"~/Library/Application Support/foo", true, false},
    {"~/Library/Application Support/Foo.plist", false, false},
    {"~/Library/Application Support/.Foo", true, false},
    {"~/Library/Application Support/Vendor/Foo", true, false},
    {"~/Library/Preferences/com.example.foo.plist", false, false},
    {"Users/Shared/Foo Data", true, false},
    {"~/Library/Caches/com.example.foo", true, false},
};

QString infoPlace(const UninstallerFixture &f, const QString &path)
{
    return path.startsWith(QLatin1String("~/")) ? f.inHome(path.mid(2)) : f.at(path);
}

} // namespace

TEST(UninstallInfo, NameTermDropsEveryAppText)
{
    // Every ".app" is removed, not just the ending. "My.apple.app" loses the one inside ".apple"
    // and the one at the end, which leaves "My" and "le". An entry named only ".app" gives an
    // empty term.
    const std::pair<const char *, const char *> cases[] = {
        {"Foo.app", "Foo"}, {"My.apple.app", "Myle"}, {"Foo", "Foo"}, {".app", ""}};
    for (const auto &[entry, term] : cases)
        EXPECT_EQ(UninstallInfo::nameTerm(QString::fromUtf8(entry)), QString::fromUtf8(term)) << entry;
}

TEST(UninstallInfo, FindsWholeNamesDirectlyInTheTenFolders)
{
    UninstallerFixture f;
    const QString trash = f.inHome(QStringLiteral(".Trash"));
    // The two terms are Foo and com.example.foo. Neither equals the lower-case folder "foo" in the
    // table, so that row tests case.
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Foo.app"), QStringLiteral("com.example.foo"));
    QSet<QString> expected;
    for (const InfoItem &item : kItems) {
        const QString path = infoPlace(f, QString::fromUtf8(item.path));
        if (item.folder)
            UninstallerFixture::makeFolderWithFile(path);
        else
            writeFile(path, "x");
        if (item.found)
            expected.insert(path + (item.folder ? QStringLiteral("/") : QString()));
    }
    EXPECT_EQ(UninstallInfo::matchesForApplication(QStringLiteral("Foo.app"), trash, f.paths), expected);
    // No bundle there: nothing.
    EXPECT_TRUE(UninstallInfo::matchesForApplication(QStringLiteral("Gone.app"), trash, f.paths).isEmpty());
    // The count is fixed at ten, so a folder added to the list has to be reflected here.
    EXPECT_EQ(UninstallInfo::getLibraryPaths(f.paths).size(), 10);
}

TEST(UninstallInfo, ShortTermsAndEmptyArgumentsMatchNothing)
{
    UninstallerFixture f;
    const QString support = f.inHome(QStringLiteral("Library/Application Support"));
    // Folders with the short names really exist, so the empty results below are due to the refused
    // terms and not to missing items.
    for (const char *name : {"Ab", "A", "Foo"})
        makeDir(support + QLatin1Char('/') + QString::fromUtf8(name));
    const QString trash = f.inHome(QStringLiteral(".Trash"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Ab.app"), QString());

    EXPECT_TRUE(UninstallInfo::matchesForApplication(QStringLiteral("Ab.app"), trash, f.paths).isEmpty());
    EXPECT_TRUE(UninstallInfo::matchesForFileName(QString(), support).isEmpty());
    // An empty folder argument must give nothing, even with a term that is long enough.
    EXPECT_TRUE(UninstallInfo::matchesForFileName(QStringLiteral("Foo"), QString()).isEmpty());
    // This is the counter-check: three characters are accepted, and the same folder then yields
    // its match.
    EXPECT_EQ(UninstallInfo::matchesForFileName(QStringLiteral("Foo"), support),
              QSet<QString>{support + QStringLiteral("/Foo/")});
}

TEST(UninstallInfo, ChromeListOnlyForChromesIdentifier)
{
    UninstallerFixture f;
    const QString trash = f.inHome(QStringLiteral(".Trash"));
    const QString prefs = f.inHome(QStringLiteral("Library/Preferences/com.google.Chrome.plist"));
    writeFile(prefs, "x");
    makeDir(f.inHome(QStringLiteral("Library/Application Support/Google Chrome Helper")));
    // The bundle is called Browser, so only its identifier can lead to Chrome's list. Whole-name
    // matching would not return the preference file, since its name has an ending after the
    // identifier.
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Browser.app"), QStringLiteral("com.google.Chrome"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Google Chrome Helper.app"),
                                   QStringLiteral("com.other.helper"));

    EXPECT_EQ(UninstallInfo::matchesForApplication(QStringLiteral("Browser.app"), trash, f.paths),
              QSet<QString>{prefs});
    // A name holding "Google Chrome" gets the ordinary matching, not Chrome's files.
    EXPECT_EQ(UninstallInfo::matchesForApplication(QStringLiteral("Google Chrome Helper.app"), trash, f.paths),
              QSet<QString>{f.inHome(QStringLiteral("Library/Application Support/Google Chrome Helper/"))});
}

TEST(UninstallInfo, NothingThroughALink)
{
    UninstallerFixture f;
    const QString trash = f.inHome(QStringLiteral(".Trash"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Foo.app"), QStringLiteral("com.example.foo"));
    // The targets lie in a second temporary folder, outside the fixture's root, and are reachable
    // from the listed folders only through the links made below.
    QTemporaryDir outside;
    makeDir(outside.path() + QStringLiteral("/Foo"));
    makeDir(outside.path() + QStringLiteral("/Containers/com.example.foo"));
    // A link named like the application, and a listed folder that is a link.
    UninstallerFixture::link(outside.path() + QStringLiteral("/Foo"),
                             f.inHome(QStringLiteral("Library/Application Support/Foo")));
    UninstallerFixture::link(outside.path() + QStringLiteral("/Containers"),
                             f.inHome(QStringLiteral("Library/Containers")));
    // Followed links would give two hits, Foo by name and com.example.foo by identifier, so the
    // empty set covers both the linked item and the linked folder.
    EXPECT_TRUE(UninstallInfo::matchesForApplication(QStringLiteral("Foo.app"), trash, f.paths).isEmpty());
}

TEST(UninstallInfo, CheckRunsOnlyWhenTheListingChanged)
{
    const QStringList ab{QStringLiteral("A.app"), QStringLiteral("B.app")};
    const QStringList ba{QStringLiteral("B.app"), QStringLiteral("A.app")};
    EXPECT_FALSE(UninstallInfo::listingChanged(ab, ab));
    // The same names in another order count as a change, so callers must pass listings in a stable
    // order or the check will run again.
    EXPECT_TRUE(UninstallInfo::listingChanged(ab, ba));
    EXPECT_TRUE(UninstallInfo::listingChanged(ab, {}));
    EXPECT_TRUE(UninstallInfo::listingChanged(ab, {QStringLiteral("A.app")}));
    // Two empty listings are equal, so an empty folder does not start a check.
    EXPECT_FALSE(UninstallInfo::listingChanged({}, {}));
}

TEST(UninstallInfo, WhiteListDropsEveryCopyExactly)
{
    // Both copies of A.app go, while a.app stays because the comparison is case-sensitive. The
    // remaining names keep their order.
    const QStringList candidates{QStringLiteral("A.app"), QStringLiteral("B.app"), QStringLiteral("A.app"),
                                 QStringLiteral("a.app")};
    EXPECT_EQ(UninstallInfo::withoutWhiteListed(candidates, {QStringLiteral("A.app")}),
              (QStringList{QStringLiteral("B.app"), QStringLiteral("a.app")}));
    EXPECT_EQ(UninstallInfo::withoutWhiteListed(candidates, {}), candidates);
}

TEST(UninstallInfo, CountsVisibleItemsAndFindsNestedApplications)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/.DS_Store"), "x");
    writeFile(d + QStringLiteral("/.hidden/inside"), "x");
    // This hidden file is counted although .DS_Store and .hidden are not: it lies inside a bundle,
    // while those two lie directly in the folder being counted.
    writeFile(d + QStringLiteral("/Foo.app/.bar"), "x");
    writeFile(d + QStringLiteral("/Foo.app/Contents/Resources/Bar.app/x"), "x");
    QTemporaryDir outside;
    writeFile(outside.path() + QStringLiteral("/Far.app/x"), "x");
    UninstallerFixture::link(outside.path(), d + QStringLiteral("/linked"));
    // Foo.app, .bar, Contents, Resources, Bar.app, x, linked (listed, not entered).
    EXPECT_EQ(UninstallInfo::visibleItemsCountAtPath(d), 7);
    // The paths are relative to the starting folder and include bundles nested in other bundles.
    // Far.app is absent because it can only be reached through the link.
    QStringList apps = UninstallInfo::applicationInDirectory(d);
    // Sorting makes the comparison independent of the order in which the directory is walked.
    apps.sort();
    EXPECT_EQ(apps, (QStringList{QStringLiteral("Foo.app"), QStringLiteral("Foo.app/Contents/Resources/Bar.app")}));
    // A missing folder counts as empty and is not reported as an error.
    EXPECT_EQ(UninstallInfo::visibleItemsCountAtPath(d + QStringLiteral("/missing")), 0);
    EXPECT_TRUE(UninstallInfo::applicationInDirectory(d + QStringLiteral("/missing")).isEmpty());
}

TEST(UninstallInfo, CheckNumbersCategoriesInCandidateOrder)
{
    UninstallerFixture f;
    const QString trash = f.inHome(QStringLiteral(".Trash"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Foo.app"), QStringLiteral("com.example.foo"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Bar.app"), QStringLiteral("com.example.bar"));
    UninstallerFixture::makeBundle(trash + QStringLiteral("/Kept.app"), QStringLiteral("com.example.kept"));
    UninstallerFixture::makeFolderWithFile(f.inHome(QStringLiteral("Library/Application Support/Foo")), 40);
    writeFile(f.inHome(QStringLiteral("Library/Containers/com.example.foo")), QByteArray(25, 'c'));

    // Kept.app stands between the two others and is white-listed, so Bar.app is third among the
    // candidates but must get number 1: numbers are given after the dropping. The entry with "../"
    // gets no category.
    const QList<Category> categories = UninstallInfo::checkForNewApplicationBundlesInTrash(
        trash,
        {QStringLiteral("Foo.app"), QStringLiteral("Kept.app"), QStringLiteral("Bar.app"),
         QStringLiteral("../Elsewhere.app")},
        {QStringLiteral("Kept.app")}, f.paths);
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories.at(0).description, trash + QStringLiteral("/Foo.app"));
    EXPECT_EQ(categories.at(1).description, trash + QStringLiteral("/Bar.app"));
    EXPECT_EQ(categories.at(0).finder, 0);
    EXPECT_EQ(categories.at(1).finder, 1);
    const Category &foo = categories.at(0);
    // The three records are the bundle, the Application Support folder and the Containers file.
    // The assertion also protects the index 2 used below.
    ASSERT_EQ(foo.files.size(), 3);
    qint64 sum = 0;
    for (int i = 0; i < foo.files.size(); ++i) {
        // A record's findex must equal its position in the list, starting at 0 in each category.
        EXPECT_EQ(foo.files.at(i)->findex, i);
        sum += foo.files.at(i)->size;
    }
    EXPECT_EQ(foo.size, sum);
    EXPECT_EQ(foo.files.at(2)->size, 25); // a single file counts its own size
    // Nothing was created for Bar apart from its bundle, so one record is all it has.
    EXPECT_EQ(categories.at(1).files.size(), 1);

    EXPECT_TRUE(UninstallInfo::checkForNewApplicationBundlesInTrash(trash, {}, {}, f.paths).isEmpty());
}
