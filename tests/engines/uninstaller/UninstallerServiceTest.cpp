/*
 * Checks the uninstaller service on file trees built for each test: turning trashed applications
 * into categories of bundles and leftovers, dropping empty categories, discovering installed
 * applications and running a whole scan. Most calls get the fixture's paths as an argument, while
 * the scan takes none, so its test makes them the current ones for a while. Where the order of a
 * result is not part of the expectation, both sides are sorted before they are compared.
 */
#include "engines/uninstaller/UninstallerService.h"

#include "UninstallerFixture.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

using testsupport::writeFile;

namespace {

// Keeps the order of the records, so comparing the result with a written-out list checks their
// order too.
QStringList titles(const QList<DetailInfoRef> &details)
{
    QStringList list;
    for (const DetailInfoRef &d : details)
        list.append(d->title);
    return list;
}

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Each record counts 5 bytes and the category's size is 5 * records to match: two records give 10.
// With no records the list is empty and the size 0, which is the case updateCategory has to drop.
CategoryInfo categoryWith(int records, const QString &title)
{
    QList<DetailInfoRef> details;
    for (int i = 0; i < records; ++i)
        details.append(DetailInfo::make(
            {.state = 1, .findex = i, .title = title, .size = 5, .description = {}, .childrenInfos = {}}));
    return CategoryInfo(1, 9, title, QString(), std::nullopt, 5 * records, QString(), CategoryKind::Clean, details);
}

} // namespace

TEST(UninstallerGetAppList, OneCategoryPerIdentifierWithBundlesThenLeftovers)
{
    UninstallerFixture f;
    const QString trash = f.inHome(".Trash");
    const QString first = UninstallerFixture::makeBundle(trash + "/Foo.app", QStringLiteral("com.foo.Foo"), 300);
    const QString second = UninstallerFixture::makeBundle(trash + "/Foo copy.app", QStringLiteral("com.foo.Foo"), 0);
    writeFile(f.inHome("Library/Preferences/com.foo.Foo.plist"), QByteArray(40, 'p'));
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Containers/com.foo.Foo"), 60);
    // What the copy alone would find is not looked for again.
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Foo copy"), 7);

    const QList<CategoryInfo> list = UninstallerService::getAppList({url(first), url(second)}, f.paths);
    ASSERT_EQ(list.size(), 1);
    const CategoryInfo &c = list.first();
    EXPECT_EQ(c.finder, 0);
    // The category is titled after the second bundle here, although the first one leads the
    // records.
    EXPECT_EQ(c.title, "Foo copy.app");
    EXPECT_EQ(c.type, CategoryKind::Clean);
    EXPECT_EQ(c.state, 0);
    // Two bundles, the preferences file and the container. A fifth record would mean that the
    // folder named after the copy had been picked up.
    ASSERT_EQ(c.details.size(), 4);
    EXPECT_EQ(titles(c.details.mid(0, 2)), (QStringList{"Foo.app", "Foo copy.app"}));
    QStringList leftovers = titles(c.details.mid(2));
    // Leftovers have to follow the bundles, but their order among themselves is left open, hence
    // the sort.
    leftovers.sort();
    EXPECT_EQ(leftovers, (QStringList{"com.foo.Foo", "com.foo.Foo.plist"}));
    qint64 sum = 0;
    for (qsizetype i = 0; i < c.details.size(); ++i) {
        const DetailInfoRef &d = c.details.at(i);
        EXPECT_EQ(d->findex, i);
        EXPECT_EQ(d->childrenInfos.finder, i);
        EXPECT_FALSE(d->canModify);
        // Records 0 and 1 are the bundles. After them, a title ending in plist marks the
        // preferences file, and the other one is the container folder.
        EXPECT_EQ(d->kind,
                  i < 2 ? DetailKind::Package : (d->title.endsWith("plist") ? DetailKind::File : DetailKind::Folder));
        sum += d->size;
    }
    EXPECT_EQ(c.size, sum);
    // Only a lower bound, because the bundle holds an Info.plist beside its 300-byte binary.
    EXPECT_GE(c.details.first()->size, 300);
}

TEST(UninstallerGetAppList, UnidentifiableApplicationsGiveNothing)
{
    UninstallerFixture f;
    const QString trash = f.inHome(".Trash");
    // In turn: no input at all, a bundle with a system application's name but a foreign
    // identifier, a bundle without an Info.plist, and a path where nothing was created.
    const QList<QUrl> cases[] = {
        {},
        {url(UninstallerFixture::makeBundle(trash + "/Safari.app", QStringLiteral("com.example.NotSafari")))},
        {url(UninstallerFixture::makeBundle(trash + "/NoId.app", QString()))},
        {url(trash + "/Missing.app")},
    };
    for (const QList<QUrl> &urls : cases)
        EXPECT_TRUE(UninstallerService::getAppList(urls, f.paths).isEmpty());
}

TEST(UninstallerGetAppList, ChromeListOnlyForChromesIdentifier)
{
    UninstallerFixture f;
    const QString trash = f.inHome(".Trash");
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Google/Chrome"));
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Application Support/Chrome Remote Desktop"));
    const QString chrome =
        UninstallerFixture::makeBundle(trash + "/Google Chrome.app", QStringLiteral("com.google.Chrome"));
    const QString remote = UninstallerFixture::makeBundle(trash + "/Chrome Remote Desktop.app",
                                                          QStringLiteral("com.example.RemoteDesktop"));

    const QList<CategoryInfo> list = UninstallerService::getAppList({url(chrome), url(remote)}, f.paths);
    ASSERT_EQ(list.size(), 2);
    // Each application gets exactly one leftover. The two names share a word, so a loose match
    // would put the folder of one into the list of the other.
    EXPECT_EQ(titles(list.at(0).details), (QStringList{"Google Chrome.app", "Chrome"}));
    EXPECT_EQ(titles(list.at(1).details), (QStringList{"Chrome Remote Desktop.app", "Chrome Remote Desktop"}));
    EXPECT_EQ(list.at(1).finder, 1);
}

// On Linux a bundle moved to the Trash is named by the machine's rule of
// names too: one another program answers to (the editor on PATH) lends it
// nothing; one nobody else answers to is its own.
TEST(UninstallerGetAppList, ABundlesNameOnLinuxIsItsOwnOnlyWhenNobodyElsesToo)
{
    UninstallerFixture f(Paths::Table::Linux);
    const QString trash = f.inHome(".local/share/Trash/files");
    // This file is what sets the two bundles apart: both have a .config folder of their own name,
    // but only one name is also a program in usr/bin, there in lower case.
    writeFile(f.at("usr/bin/code"), "#!/bin/sh\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/Code"));
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/Jotter"));
    const QString code = UninstallerFixture::makeBundle(trash + "/Code.app", QStringLiteral("com.microsoft.VSCode"));
    const QString jotter = UninstallerFixture::makeBundle(trash + "/Jotter.app", QStringLiteral("com.example.Jotter"));
    const QList<CategoryInfo> list = UninstallerService::getAppList({url(code), url(jotter)}, f.paths);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(titles(list.at(0).details), QStringList{"Code.app"});
    EXPECT_EQ(titles(list.at(1).details), (QStringList{"Jotter.app", "Jotter"}));
    // Building the list must leave the disk alone, so the folder that was not listed is still
    // there.
    EXPECT_TRUE(QFileInfo::exists(f.inHome(".config/Code/data")));
}

TEST(UninstallerGetAppList, TrashedDesktopEntry)
{
    UninstallerFixture f(Paths::Table::Linux);
    const QString entry = UninstallerFixture::makeDesktopEntry(
        f.inHome(".local/share/Trash/files/org.example.Editor.desktop"), QStringLiteral("Editor"),
        QStringLiteral("Icon=accessories-text-editor\n"));
    // Matches the name, command and window class that makeDesktopEntry writes, all of them Editor,
    // and not the file name org.example.Editor.
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/Editor"), 12);
    const QList<CategoryInfo> list = UninstallerService::getAppList({url(entry)}, f.paths);
    ASSERT_EQ(list.size(), 1);
    // For a desktop entry the titles are whole paths with the home folder shortened to ~, where
    // the bundle tests get bare file names.
    EXPECT_EQ(titles(list.first().details),
              (QStringList{"~/.local/share/Trash/files/org.example.Editor.desktop", "~/.config/Editor"}));
    EXPECT_EQ(list.first().details.at(1)->url, url(f.inHome(".config/Editor")));
    // The entry's own icon, not its file type's.
    EXPECT_EQ(list.first().details.at(0)->icon, ImageRef::themeIcon("accessories-text-editor"));
}

TEST(UninstallerUpdateCategory, KeepsCategoriesWithRecordsRenumbered)
{
    EXPECT_TRUE(UninstallerService::updateCategory({}).isEmpty());
    // The middle category has no records and has to go, so the third one moves up and its finder
    // becomes 1, without a gap.
    const QList<CategoryInfo> kept =
        UninstallerService::updateCategory({categoryWith(2, "a"), categoryWith(0, "b"), categoryWith(1, "c")});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).title, "a");
    EXPECT_EQ(kept.at(0).finder, 0);
    EXPECT_EQ(kept.at(1).title, "c");
    EXPECT_EQ(kept.at(1).finder, 1);
    EXPECT_EQ(kept.at(0).size, 10);
    EXPECT_EQ(kept.at(0).state, 1);
    EXPECT_EQ(kept.at(1).details.first()->findex, 0);
}

TEST(UninstallerDiscovery, MacTreeDepthsAndPlaces)
{
    UninstallerFixture f;
    struct Case {
        const char *path;
        bool pro;
        bool regular;
    };
    // A bundle directly in Applications counts for "pro" alone, and one in a subfolder of it for
    // neither variant. In the home folder both variants go five folders deep: ~/1/2/3/4/5/Deep.app
    // is found, one folder further down is not. Hidden folders and the inside of another bundle
    // are left out as well.
    const Case cases[] = {
        {"Applications/Top.app", true, false},
        {"Applications/Sub/Nested.app", false, false},
        {"~/Apps/Mine.app", true, true},
        {"~/1/2/3/4/5/Deep.app", true, true},
        {"~/1/2/3/4/5/6/TooDeep.app", false, false},
        {"~/.hidden/Hidden.app", false, false},
        {"~/Apps/Mine.app/Contents/Inner.app", false, false},
    };
    QStringList pro, regular;
    for (const Case &c : cases) {
        const QString rel = QString::fromUtf8(c.path);
        const QString path = rel.startsWith("~/") ? f.inHome(rel.mid(2)) : f.at(rel);
        // Every bundle gets an identifier of its own, taken from its file name: Top.app becomes
        // com.example.Top.
        UninstallerFixture::makeBundle(path, QStringLiteral("com.example.") + QFileInfo(path).baseName());
        if (c.pro)
            pro.append(path);
        if (c.regular)
            regular.append(path);
    }
    // If discovery followed this link, Top.app would turn up again under ~/linked and both lists
    // would be longer than expected.
    UninstallerFixture::link(f.at("Applications"), f.inHome("linked"));
    QStringList gotPro = UninstallerService::discoverApplications("pro", f.paths);
    QStringList gotRegular = UninstallerService::discoverApplications("regular", f.paths);
    for (QStringList *l : {&pro, &regular, &gotPro, &gotRegular})
        l->sort();
    EXPECT_EQ(gotPro, pro);
    EXPECT_EQ(gotRegular, regular);
}

TEST(UninstallerDiscovery, DesktopEntriesOfEveryApplicationsFolder)
{
    UninstallerFixture f(Paths::Table::Linux);
    const QStringList entries{
        UninstallerFixture::makeDesktopEntry(f.at("usr/share/applications/org.gnome.Maps.desktop"), "Maps"),
        UninstallerFixture::makeDesktopEntry(f.inHome(".local/share/applications/mine.desktop"), "Mine"),
        UninstallerFixture::makeDesktopEntry(f.at("var/lib/flatpak/exports/share/applications/org.flat.Pak.desktop"),
                                             "Pak"),
        UninstallerFixture::makeDesktopEntry(f.at("var/lib/snapd/desktop/applications/snapapp_snapapp.desktop"),
                                             "Snap"),
    };
    // This entry and the next file have to stay out of the result, one for NoDisplay, the other
    // for being a Link and not an Application.
    UninstallerFixture::makeDesktopEntry(f.at("usr/share/applications/hidden.desktop"), "Hidden", "NoDisplay=true\n");
    writeFile(f.at("usr/share/applications/link.desktop"), "[Desktop Entry]\nType=Link\nName=Web\n");

    // The check runs through discovery and grouping together, so it does not matter which of the
    // two drops an unwanted entry.
    const QList<CategoryInfo> categories =
        UninstallerService::groupApplications(FeatureInfo(), UninstallerService::discoverApplications("pro", f.paths),
                                              "pro", f.paths, nullptr, false)
            .categoryInfo;
    QStringList got;
    // The application itself is the first record of its category, with any leftovers after it, so
    // its path identifies the category.
    for (const CategoryInfo &c : categories)
        got.append(c.details.first()->url.toLocalFile());
    QStringList want = entries;
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);
}

TEST(UninstallerScan, ProScanGroupsByIdentifierAndCompletesOnMain)
{
    UninstallerFixture f;
    Paths::setCurrentForTesting(&f.paths);
    UninstallerFixture::makeBundle(f.at("Applications/Foo.app"), QStringLiteral("com.foo.Foo"), 100);
    UninstallerFixture::makeBundle(f.inHome("Apps/Foo.app"), QStringLiteral("com.foo.Foo"), 50);
    UninstallerFixture::makeBundle(f.at("Applications/Safari.app"), QStringLiteral("com.apple.Safari"));
    UninstallerFixture::makeBundle(f.at("Applications/Bar.app"), QStringLiteral("com.bar.Bar"), 10);
    UninstallerFixture::makeFolderWithFile(f.inHome("Library/Containers/com.foo.Foo"), 30);

    FeatureInfo feature;
    // ScanStatus is read back under this number. The next test uses 4243, so neither sees the
    // status of the other.
    feature.finder = 4242;
    std::optional<FeatureInfo> result;
    qint64 total = -1;
    float percent = 0;
    // The result may arrive after this call has returned. The callbacks write into locals of the
    // test, which therefore has to wait for result before it goes on.
    UninstallerService::scanUninstallerSoftware(
        feature, "pro", {}, [&](float share) { percent += share; }, {},
        [&](const FeatureInfo &info, qint64 sum) {
            result = info;
            total = sum;
        },
        DispatchQueue::create("scanDispatch"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    // Taken back while f still exists, since setCurrentForTesting was given a pointer to its
    // member.
    Paths::setCurrentForTesting(nullptr);

    EXPECT_EQ(Service::ScanStatus::value(4242), 1);
    // Four bundles make two categories: the two Foo.app share an identifier, the system's browser
    // is left out, and Bar.app stands alone.
    ASSERT_EQ(result->categoryInfo.size(), 2);
    EXPECT_EQ(result->categoryURL.size(), 2);
    qint64 sum = 0;
    for (const CategoryInfo &c : result->categoryInfo) {
        sum += c.size;
        for (const DetailInfoRef &d : c.details)
            EXPECT_FALSE(d->canModify);
        // Both bundles and the container folder.
        if (c.title == "Foo.app")
            EXPECT_EQ(c.details.size(), 3);
        else
            EXPECT_EQ(c.title, "Bar.app");
    }
    EXPECT_EQ(total, sum);
    // The progress callback receives shares and not running totals, so they have to add up to 1.
    EXPECT_FLOAT_EQ(percent, 1.0f);
}

TEST(UninstallerScan, UnknownVariantCallsNothing)
{
    FeatureInfo feature;
    feature.finder = 4243;
    bool called = false;
    UninstallerService::scanUninstallerSoftware(
        feature, "other", [&](const QString &, qint64) { called = true; }, [&](float) { called = true; }, {},
        [&](const FeatureInfo &, qint64) { called = true; }, DispatchQueue::create("scanDispatch"));
    // Runs what is already queued for the main thread, so that a callback posted there would show
    // up before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(Service::ScanStatus::value(4243), 0);
}
