/*
 * Runs the leftover matcher against temporary macOS and Linux trees and compares the sets of paths
 * it returns. A tree is filled from a table that says which items the full and the regular list
 * should find, and the same table then yields the expected set. Matched folders are written with a
 * trailing slash and files without one, so the folder flag shapes both the tree and the
 * expectation. Further tests build small trees for links, short terms, preference panes, Chrome
 * and the folder lists themselves.
 */
#include "engines/uninstaller/UninstallFolderInfo.h"

#include "UninstallerFixture.h"

#include <gtest/gtest.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Foo.app (com.foo.Foo) and the items around it on a macOS tree. Each item
// says whether the full list finds it and whether the regular list does.
struct Item {
    const char *path; // below the temporary root; "~/" is the home
    bool folder;
    bool pro;
    bool regular;
};

// The folder flag decides both what is created on disk and whether the expected path ends in a
// slash. A row with pro set and regular unset marks a place outside the home that the regular list
// leaves out.
const Item kMacItems[] = {
    {"Library/Preferences/com.foo.Foo.plist", false, true, false},
    {"~/Library/Saved Application State/com.foo.Foo.savedState", true, true, true},
    {"~/Library/Containers/com.foo.Foo", true, true, true},
    {"~/Library/Application Support/Foo", true, true, true},
    {"Users/Shared/Foo Data", true, true, false},
    {"Library/LaunchDaemons/com.foo.Foo.helper.plist", false, true, false},
    // Not a leftover of Foo.
    {"Users/Shared/Foobar", true, false, false}, // the term only as part of a word
    {"Users/Shared/MyFoo", true, false, false},
    {"~/Library/Preferences/Foo.plist", false, false, false},
    {"~/Library/Preferences/com.foo.foo.plist", false, false, false},
    {"~/Library/Caches/com.foo.Foo", true, false, false},
    {"~/Library/Application Support/Vendor/Foo", true, false, false},
    {"~/Library/Preferences/.com.foo.Foo.plist", false, false, false},
    {"~/Library/Containers/com.foo.FooBar", true, false, false},
};

QString place(const UninstallerFixture &f, const QString &path)
{
    // Dropping two characters removes the "~/" marker, and the rest is resolved below the
    // fixture's home instead of its root.
    return path.startsWith(QLatin1String("~/")) ? f.inHome(path.mid(2)) : f.at(path);
}

void makeItem(const QString &path, bool folder)
{
    if (folder)
        UninstallerFixture::makeFolderWithFile(path);
    else
        writeFile(path, "x");
}

QSet<QString> expected(const UninstallerFixture &f, bool pro)
{
    QSet<QString> set;
    for (const Item &item : kMacItems) {
        // The same rows serve both lists, with only the column changing, so a new item needs both
        // flags set correctly.
        if (pro ? item.pro : item.regular)
            set.insert(place(f, QString::fromUtf8(item.path)) + (item.folder ? QStringLiteral("/") : QString()));
    }
    return set;
}

// GoogleTest builds a new fixture object for each test, so a test may delete or replace parts of
// the tree without affecting the others.
class MatcherOnMacTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path returned here is what the tests hand to the matcher. The name gives the term
        // "Foo" and the bundle carries the identifier, so both kinds of match can occur in one
        // run.
        app = UninstallerFixture::makeBundle(f.at("Applications/Foo.app"), QStringLiteral("com.foo.Foo"));
        for (const Item &item : kMacItems)
            makeItem(place(f, QString::fromUtf8(item.path)), item.folder);
    }

    UninstallerFixture f;
    QString app;
};

} // namespace

TEST_F(MatcherOnMacTree, FullListFindsIdentifierAndNameMatchesOnly)
{
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(app, std::nullopt, f.paths), expected(f, true));
}

TEST_F(MatcherOnMacTree, RegularListKeepsToTheUsersLibrary)
{
    EXPECT_EQ(UninstallFolderInfo::matchRegularAppInfoList(app, std::nullopt, f.paths), expected(f, false));
}

TEST_F(MatcherOnMacTree, EveryWayOfNamingTheBundleGivesTheSameResult)
{
    // The bundle may be given as a full path, with or without a trailing slash, or as a folder
    // plus an entry name in the second argument. With std::nullopt the first argument is the
    // bundle itself.
    const QSet<QString> want = expected(f, true);
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(app + "/", std::nullopt, f.paths), want);
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(f.at("Applications"), QStringLiteral("Foo.app"), f.paths), want);
}

TEST_F(MatcherOnMacTree, NothingAtTheApplicationPathFindsNothing)
{
    // Foo's leftovers are still on disk from SetUp, so the empty result comes from the missing
    // bundle and not from an empty tree.
    EXPECT_TRUE(UninstallFolderInfo::matchAppInfoList(f.at("Applications/Gone.app"), std::nullopt, f.paths).isEmpty());
}

TEST_F(MatcherOnMacTree, LinksAreNeverFollowedNorOffered)
{
    // A leftover that is a link, and a list folder reached through a link.
    const QString outside = f.at("elsewhere");
    UninstallerFixture::makeFolderWithFile(outside + "/com.foo.Foo");
    // The link's name carries the full identifier, so being a link is what should keep it out of
    // the result.
    UninstallerFixture::link(outside + "/com.foo.Foo", f.inHome("Library/Preferences/com.foo.Foo.link.plist"));
    // Here the list folder itself is the link, and the item behind it is a real folder with a
    // matching name.
    UninstallerFixture::link(outside, f.inHome("Library/WebKit"));
    // The user's Application Support is a link: nothing below it is offered.
    QDir(f.inHome("Library/Application Support")).removeRecursively();
    // Both links point at the same outside folder, so this Foo becomes reachable through
    // Library/Application Support, where a real folder of that name was found before. SetUp's real
    // folder has to be removed first, because a link cannot be created at a name already taken.
    UninstallerFixture::makeFolderWithFile(outside + "/Foo");
    UninstallerFixture::link(outside, f.inHome("Library/Application Support"));

    const QSet<QString> found = UninstallFolderInfo::matchAppInfoList(app, std::nullopt, f.paths);
    for (const QString &path : found)
        EXPECT_FALSE(path.contains("com.foo.Foo.link") || path.startsWith(f.inHome("Library/WebKit"))
                     || path.startsWith(f.inHome("Library/Application Support")))
            << path.toStdString();
    // Without this check an empty result would pass the loop above. It proves that the search
    // still ran and found an ordinary leftover.
    EXPECT_TRUE(found.contains(f.inHome("Library/Containers/com.foo.Foo/")));
}

TEST(UninstallFolderInfo, ShortOrMissingTermsMatchNothing)
{
    UninstallerFixture f;
    // The name term "Go" has two characters and there is no identifier. Items that fit it exist on
    // disk, so the empty result comes from the length rule, whereas the three characters of "Foo"
    // are enough in the tests above.
    const QString go = UninstallerFixture::makeBundle(f.at("Applications/Go.app"), QString());
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Go"));
    UninstallerFixture::makeFolderWithFile(f.at("Users/Shared/Go Stuff"));
    EXPECT_TRUE(UninstallFolderInfo::matchAppInfoList(go, std::nullopt, f.paths).isEmpty());

    // No identifier: only the name term is looked for.
    const QString bar = UninstallerFixture::makeBundle(f.at("Applications/Barista.app"), QString());
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Barista"));
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(bar, std::nullopt, f.paths),
              QSet<QString>{f.inHome("Library/Application Support/Barista/")});

    // The two lookups are called directly here, so each must refuse an empty or two-character term
    // by itself and not rely on its caller.
    for (const QString &term : {QString(), QStringLiteral("Go")}) {
        EXPECT_TRUE(
            UninstallFolderInfo::matchesForFileName(term, f.inHome("Library/Application Support"), true).isEmpty());
        EXPECT_TRUE(UninstallFolderInfo::extraMatchesForFileName(term, f.at("Users/Shared")).isEmpty());
    }
}

TEST(UninstallFolderInfo, PaneRuleComparesShortenedIdentifiers)
{
    UninstallerFixture f;
    // The cases fit a rule that drops the last dotted part on both sides and compares the rest.
    // com.foo.Foo and com.foo.FooPrefs both become com.foo and match. com.apple.x becomes
    // com.apple, but the pane identified as com.apple is shortened too, so nothing matches.
    const QString panes = f.inHome("Library/PreferencePanes");
    UninstallerFixture::makeBundle(panes + "/FooPrefs.prefPane", QStringLiteral("com.foo.FooPrefs"));
    UninstallerFixture::makeBundle(panes + "/Apple.prefPane", QStringLiteral("com.apple"));
    UninstallerFixture::makeBundle(panes + "/General.prefPane", QStringLiteral("com.apple.preference.general"));
    UninstallerFixture::makeBundle(panes + "/Other.prefPane", QStringLiteral("com.other.Thing"));
    // A plain file among the panes has no identifier to compare and must be passed over.
    writeFile(panes + "/loose.txt", "x");

    EXPECT_EQ(UninstallFolderInfo::matchPreferencePances(QStringLiteral("com.foo.Foo"), panes),
              QSet<QString>{panes + "/FooPrefs.prefPane/"});
    EXPECT_EQ(UninstallFolderInfo::matchPreferencePances(QStringLiteral("com.apple.preference.sound"), panes),
              QSet<QString>{panes + "/General.prefPane/"});
    EXPECT_TRUE(UninstallFolderInfo::matchPreferencePances(QStringLiteral("com.apple.x"), panes).isEmpty());
}

TEST(UninstallFolderInfo, OnePrefixGivesContainsMatchesTheOthersEqualOnes)
{
    UninstallerFixture f;
    // The identifier starts with "co." and not "com.", and its preference file is still found
    // although the file name goes on past the identifier.
    const QString app = UninstallerFixture::makeBundle(f.at("Applications/App.app"), QStringLiteral("co.vendor.App"));
    writeFile(f.inHome("Library/Preferences/co.vendor.App.plist"), "x");
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Containers/co.vendor.App"));
    UninstallerFixture::makeFolderWithFile(f.at("Users/Shared/co.vendor.App cache"));
    const QSet<QString> found = UninstallFolderInfo::matchAppInfoList(app, std::nullopt, f.paths);
    EXPECT_EQ(
        found,
        (QSet<QString>{f.inHome("Library/Preferences/co.vendor.App.plist"),
                       f.inHome("Library/Containers/co.vendor.App/"), f.at("Users/Shared/co.vendor.App cache/")}));
}

TEST(UninstallFolderInfo, ChromeListHoldsWhatExistsInOrder)
{
    UninstallerFixture f;
    // Nothing has been created yet, so the empty list shows that candidates are filtered by
    // existence.
    EXPECT_TRUE(UninstallFolderInfo::getChromeInfoList(f.paths).isEmpty());
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Google/Chrome"));
    // Folders appear here without the trailing slash that the matchers add, so the two kinds of
    // result cannot be compared directly.
    EXPECT_EQ(UninstallFolderInfo::getChromeInfoList(f.paths),
              QStringList{f.inHome("Library/Application Support/Google/Chrome")});
    // This file is created after the folder but is expected before it: the order is that of the
    // list, not of creation.
    writeFile(f.inHome("Library/Preferences/com.google.Chrome.plist"), "x");
    EXPECT_EQ(UninstallFolderInfo::getChromeInfoList(f.paths),
              (QStringList{f.inHome("Library/Preferences/com.google.Chrome.plist"),
                           f.inHome("Library/Application Support/Google/Chrome")}));

    // The second fixture has its own tree and the Linux table, so the macOS items made above
    // cannot show up in its result.
    UninstallerFixture linux(Paths::Table::Linux);
    UninstallerFixture::makeFolderWithFile(linux.inHome(".cache/google-chrome"));
    EXPECT_EQ(UninstallFolderInfo::getChromeInfoList(linux.paths), QStringList{linux.inHome(".cache/google-chrome")});

    EXPECT_TRUE(UninstallFolderInfo::isChromeIdentifier(QStringLiteral("com.google.Chrome")));
    // A longer identifier that merely begins in a similar way, and in another case, is not taken
    // for Chrome's.
    EXPECT_FALSE(UninstallFolderInfo::isChromeIdentifier(QStringLiteral("com.google.chrome.remote")));
}

TEST(UninstallFolderInfo, DesktopEntryLeftoversInTheXdgFolders)
{
    UninstallerFixture f(Paths::Table::Linux);
    // On Linux the application is a desktop entry. Its file name supplies org.example.Editor and
    // its display name supplies Editor, and the cases below use both as terms.
    const QString entry = UninstallerFixture::makeDesktopEntry(
        f.inHome(".local/share/applications/org.example.Editor.desktop"), QStringLiteral("Editor"));
    struct Case {
        const char *path;
        bool folder;
        bool pro;
        bool regular;
    };
    // EditorPlus fails because the term is only part of a word, and editor because case counts.
    // The last row also creates Editor-tools directly in .config, so it checks that neither this
    // parent nor the Editor nested in it is offered.
    const Case cases[] = {
        {"~/.config/org.example.Editor.conf", false, true, true},
        {"~/.config/Editor", true, true, true},
        {"~/.cache/org.example.Editor", true, true, true},
        {"~/.local/state/Editor", true, true, true},
        {"~/.config/autostart/org.example.Editor.desktop", false, true, true},
        {"etc/xdg/Editor", true, true, false},
        {"var/cache/org.example.Editor", true, true, false},
        {"usr/share/Editor", true, false, false},
        {"~/.config/EditorPlus", true, false, false},
        {"~/.config/editor", true, false, false},
        {"~/.config/Editor-tools/Editor", true, false, false},
    };
    // Both expected sets are filled while the tree is built, and the matcher runs only after the
    // loop, when all the items exist.
    QSet<QString> pro, regular;
    for (const Case &c : cases) {
        const QString path = place(f, QString::fromUtf8(c.path));
        makeItem(path, c.folder);
        const QString text = path + (c.folder ? QStringLiteral("/") : QString());
        if (c.pro)
            pro.insert(text);
        if (c.regular)
            regular.insert(text);
    }
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(entry, std::nullopt, f.paths), pro);
    EXPECT_EQ(UninstallFolderInfo::matchRegularAppInfoList(entry, std::nullopt, f.paths), regular);
}

TEST(UninstallFolderInfo, FolderListsPerTable)
{
    UninstallerFixture mac;
    const QStringList pro = UninstallFolderInfo::getLibraryPaths(mac.paths);
    // The assertion guards the fixed index below: with 14 entries, index 12 is the last but one.
    // Adding or moving a folder in the list means updating these positions.
    ASSERT_EQ(pro.size(), 14);
    EXPECT_EQ(pro.first(), mac.at("Library/Preferences"));
    EXPECT_EQ(pro.at(12), mac.inHome("Library/Application Support"));
    EXPECT_EQ(pro.last(), mac.at("Users/Shared"));
    EXPECT_EQ(UninstallFolderInfo::getRegualrLibraryPaths(mac.paths).size(), 7);

    UninstallerFixture linux(Paths::Table::Linux);
    const QStringList linuxPro = UninstallFolderInfo::getLibraryPaths(linux.paths);
    EXPECT_TRUE(linuxPro.contains(linux.inHome(".local/state")));
    EXPECT_TRUE(linuxPro.contains(linux.at("etc/xdg")));
    // This agrees with the usr/share/Editor row of the Linux leftovers test: the folder is not in
    // the list, so nothing in it is offered.
    EXPECT_FALSE(linuxPro.contains(linux.at("usr/share")));
}
