// The desktop's applications on a machine tree under a temporary folder: the
// launchers of the XDG application folders, their leftovers by their own
// identifiers, and what the package database owns never offered.
#include "engines/uninstaller/DesktopApps.h"
#include "engines/uninstaller/UninstallerService.h"
#include "fs/MachineLeftovers.h"

#include "UninstallerFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QScopeGuard>

#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::writeFile;

namespace {

QString desktopPlace(const UninstallerFixture &f, const QString &relative)
{
    return relative.startsWith(QLatin1String("~/")) ? f.inHome(relative.mid(2)) : f.at(relative);
}

void entry(const QString &path, const QString &body)
{
    writeFile(path, ("[Desktop Entry]\n" + body).toUtf8());
}

QList<CategoryInfo> scan(const UninstallerFixture &f, const QString &variant)
{
    return UninstallerService::groupApplications(FeatureInfo(),
                                                 UninstallerService::discoverApplications(variant, f.paths), variant,
                                                 f.paths, nullptr, false)
        .categoryInfo;
}

const CategoryInfo *categoryNamed(const QList<CategoryInfo> &list, const QString &title)
{
    for (const CategoryInfo &c : list)
        if (c.title == title)
            return &c;
    return nullptr;
}

QStringList pathsOf(const CategoryInfo &c)
{
    QStringList list;
    for (const DetailInfoRef &d : c.details)
        list.append(d->url.toLocalFile());
    return list;
}

// --- which launchers are applications -------------------------------------

struct LauncherCase {
    const char *name;
    const char *path;
    const char *body;
    bool listed;
};

void PrintTo(const LauncherCase &c, std::ostream *os)
{
    *os << c.name;
}

class Launchers : public ::testing::TestWithParam<LauncherCase>
{};

TEST_P(Launchers, OnlyWhatTheMenuShowsIsAnApplication)
{
    UninstallerFixture f(Paths::Table::Linux);
    const LauncherCase &c = GetParam();
    writeFile(f.at("usr/bin/present"), "#!/bin/sh\n");
    const QString path = desktopPlace(f, QString::fromUtf8(c.path));
    entry(path, QString::fromUtf8(c.body));
    for (const char *variant : {"pro", "regular"}) {
        const QStringList found = UninstallerService::discoverApplications(QLatin1String(variant), f.paths);
        EXPECT_EQ(found.contains(path), c.listed) << variant;
        EXPECT_EQ(found.size(), c.listed ? 1 : 0) << variant;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, Launchers,
    ::testing::Values(
        LauncherCase{"UsersOwn", "~/.local/share/applications/mine.desktop", "Type=Application\nName=Mine\n", true},
        LauncherCase{"Systems", "usr/share/applications/org.gnome.Maps.desktop", "Type=Application\nName=Maps\n", true},
        LauncherCase{"LocalSystems", "usr/local/share/applications/tool.desktop", "Type=Application\nName=Tool\n",
                     true},
        LauncherCase{"InASubfolder", "usr/share/applications/kde4/konsole.desktop", "Type=Application\nName=K\n", true},
        LauncherCase{"FlatpakSystem", "var/lib/flatpak/exports/share/applications/org.flat.Pak.desktop",
                     "Type=Application\nName=Pak\n", true},
        LauncherCase{"FlatpakUser", "~/.local/share/flatpak/exports/share/applications/org.flat.Mine.desktop",
                     "Type=Application\nName=Pak\n", true},
        LauncherCase{"Snap", "var/lib/snapd/desktop/applications/snapapp_snapapp.desktop",
                     "Type=Application\nName=Snap\n", true},
        LauncherCase{"UnpackedDownload", "~/Downloads/game-1.0/dpkg.desktop", "Type=Application\nName=dpkg\n", false},
        LauncherCase{"SourceCheckout", "~/src/editor/data/org.example.Editor.desktop",
                     "Type=Application\nName=Editor\n", false},
        LauncherCase{"DesktopCopy", "~/Desktop/firefox.desktop", "Type=Application\nName=Firefox\n", false},
        LauncherCase{"NoDisplay", "usr/share/applications/helper.desktop", "Type=Application\nName=H\nNoDisplay=true\n",
                     false},
        LauncherCase{"Hidden", "usr/share/applications/gone.desktop", "Type=Application\nName=G\nHidden=true\n", false},
        LauncherCase{"TryExecMissing", "usr/share/applications/half.desktop",
                     "Type=Application\nName=Half\nTryExec=absent-program\n", false},
        LauncherCase{"TryExecPresent", "usr/share/applications/whole.desktop",
                     "Type=Application\nName=Whole\nTryExec=present\n", true},
        LauncherCase{"TryExecAbsolute", "usr/share/applications/abs.desktop",
                     "Type=Application\nName=Abs\nTryExec=/usr/bin/present\n", true},
        LauncherCase{"NoApplication", "usr/share/applications/web.desktop", "Type=Link\nName=Web\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopApps, UsersHiddenEntryHidesTheSystemsOfTheSameId)
{
    UninstallerFixture f(Paths::Table::Linux);
    entry(f.at("usr/share/applications/org.gnome.Maps.desktop"), "Type=Application\nName=Maps\n");
    entry(f.at("usr/share/applications/org.gnome.Weather.desktop"), "Type=Application\nName=Weather\n");
    entry(f.inHome(".local/share/applications/org.gnome.Maps.desktop"), "Type=Application\nName=Maps\nHidden=true\n");
    // The user's own copy of Weather is what the menu shows; the
    // application is still the system's, and the copy goes with it.
    entry(f.inHome(".local/share/applications/org.gnome.Weather.desktop"), "Type=Application\nName=My Weather\n");
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().title, "My Weather");
    EXPECT_EQ(pathsOf(list.first()),
              (QStringList{f.at("usr/share/applications/org.gnome.Weather.desktop"),
                           f.inHome(".local/share/applications/org.gnome.Weather.desktop")}));
}

// Editing a packaged application's menu entry puts a copy of it in the home:
// the application is still removed through its package, and the copy goes
// with its home leftovers.
TEST(DesktopApps, UsersCopyOfAPackagedLauncherIsThatPackagesApplication)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("var/lib/dpkg/info/vim.list"), "/.\n/usr/bin/vim\n/usr/share/applications/vim.desktop\n");
    writeFile(f.at("usr/bin/vim"), "#!/bin/sh\n");
    entry(f.at("usr/share/applications/vim.desktop"), "Type=Application\nName=Vim\nExec=vim %F\n");
    const QString copy = f.inHome(".local/share/applications/vim.desktop");
    entry(copy, "Type=Application\nName=My Vim\nExec=vim -p %F\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".cache/vim"));
    for (const char *variant : {"pro", "regular"}) {
        const QList<CategoryInfo> list = scan(f, QLatin1String(variant));
        ASSERT_EQ(list.size(), 1) << variant;
        const CategoryInfo &vim = list.first();
        EXPECT_EQ(vim.title, "My Vim") << variant;
        EXPECT_EQ(vim.description, "package:vim") << variant;
        ASSERT_EQ(vim.details.size(), 3) << variant;
        EXPECT_EQ(vim.details.at(0)->id, std::optional<QString>("package:vim")) << variant;
        EXPECT_FALSE(vim.details.at(0)->canModify) << variant;
        EXPECT_EQ(vim.details.at(1)->url.toLocalFile(), copy) << variant;
        EXPECT_TRUE(vim.details.at(1)->canModify) << variant;
        EXPECT_EQ(vim.details.at(2)->url.toLocalFile(), f.inHome(".cache/vim")) << variant;
    }
}

// --- names ------------------------------------------------------------------

struct NameCase {
    const char *locale;
    const char *title;
};

class LocalizedNames : public ::testing::TestWithParam<NameCase>
{
protected:
    void TearDown() override { QLocale::setDefault(before); }
    const QLocale before;
};

TEST_P(LocalizedNames, ApplicationsAreListedByTheirNameNeverTheirFile)
{
    UninstallerFixture f(Paths::Table::Linux);
    QLocale::setDefault(QLocale(QString::fromUtf8(GetParam().locale)));
    entry(f.at("usr/share/applications/org.gnome.TextEditor.desktop"),
          "Type=Application\nName=Text Editor\nName[de]=Texteditor\nName[pt_BR]=Editor de texto\n"
          "Name[pt]=Editor\n[Desktop Action new]\nName=New Window\n");
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().title, QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocalizedNames,
                         ::testing::Values(NameCase{"C", "Text Editor"}, NameCase{"de_DE", "Texteditor"},
                                           NameCase{"pt_BR", "Editor de texto"}, NameCase{"pt_PT", "Editor"},
                                           NameCase{"fr_FR", "Text Editor"}));

// --- leftovers --------------------------------------------------------------

struct LeftoverCase {
    const char *path;
    bool folder;
    bool pro;
    bool regular;
};

void PrintTo(const LeftoverCase &c, std::ostream *os)
{
    *os << c.path;
}

class Leftovers : public ::testing::TestWithParam<LeftoverCase>
{};

TEST_P(Leftovers, MatchedByTheApplicationsOwnIdentifiersAsWholeNames)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("usr/bin/editor-bin"), "#!/bin/sh\n");
    writeFile(f.at("opt/Editor/editor-bin"), "#!/bin/sh\n");
    writeFile(f.at("usr/bin/helper-tool"), "#!/bin/sh\n");
    // A launcher of the machine's that no package owns, of its own program
    // in a folder of its own: it may claim machine folders.
    entry(f.at("usr/local/share/applications/org.example.Editor.desktop"),
          "Type=Application\nName=Editor\nExec=env LANG=C /opt/Editor/editor-bin %F\nStartupWMClass=EditorWin\n");
    // Another installed application (shown in no menu) shares a window class.
    entry(f.at("usr/share/applications/org.example.Helper.desktop"),
          "Type=Application\nName=Helper\nExec=helper-tool\nStartupWMClass=SharedClass\nNoDisplay=true\n");
    entry(f.inHome(".local/share/applications/editor-extra.desktop"),
          "Type=Application\nName=Extra\nExec=sh -c true\nStartupWMClass=SharedClass\n");
    // A web-app shortcut named like other programs' folders.
    entry(f.inHome(".local/share/applications/chrome-abcdef-Default.desktop"),
          "Type=Application\nName=Google\nExec=/usr/bin/google-chrome --app-id=abcdef\n");
    writeFile(f.at("var/lib/dpkg/info/editor-data.list"), "/var/lib/org.example.Editor\n");

    const LeftoverCase &c = GetParam();
    const QString path = desktopPlace(f, QString::fromUtf8(c.path));
    if (c.folder)
        UninstallerFixture::makeFolderWithFile(path);
    else
        writeFile(path, "x");
    for (const char *variant : {"pro", "regular"}) {
        const QList<CategoryInfo> list = scan(f, QLatin1String(variant));
        const CategoryInfo *editor = categoryNamed(list, "Editor");
        ASSERT_TRUE(editor) << variant;
        const bool want = QLatin1String(variant) == QLatin1String("pro") ? c.pro : c.regular;
        EXPECT_EQ(pathsOf(*editor).contains(path), want) << variant;
        for (const CategoryInfo &other : list)
            if (&other != editor) {
                EXPECT_FALSE(pathsOf(other).contains(path)) << other.title.toStdString();
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Leftovers,
                         ::testing::Values(LeftoverCase{"~/.config/org.example.Editor", true, true, true},
                                           LeftoverCase{"~/.cache/EditorWin", true, true, true},
                                           LeftoverCase{"~/.local/state/org.example.Editor", true, true, true},
                                           LeftoverCase{"~/.config/org.example.Editor.conf", false, true, true},
                                           LeftoverCase{"~/.config/autostart/org.example.Editor.desktop", false, true,
                                                        true},
                                           LeftoverCase{"etc/xdg/EditorWin", true, true, false},
                                           // Not a whole name, not an identifier, or claimed by two; the
                                           // own program's name is another program's on PATH too.
                                           LeftoverCase{"~/.config/editor-bin", true, false, false},
                                           LeftoverCase{"var/lib/editor-bin", true, false, false},
                                           LeftoverCase{"~/.config/EditorWin-extra", true, false, false},
                                           LeftoverCase{"~/.config/editor-bin.bak", false, false, false},
                                           LeftoverCase{"~/.config/Editor", true, false, false},
                                           LeftoverCase{"~/.config/editor", true, false, false},
                                           LeftoverCase{"~/.config/SharedClass", true, false, false},
                                           LeftoverCase{"~/.config/env", true, false, false},
                                           LeftoverCase{"~/.config/Google", true, false, false},
                                           LeftoverCase{"~/.local/share/applications", true, false, false},
                                           // The package database's are never offered.
                                           LeftoverCase{"var/lib/org.example.Editor", true, false, false},
                                           LeftoverCase{"usr/share/editor-bin", true, false, false}),
                         [](const auto &info) {
                             std::string name;
                             for (const char ch : std::string(info.param.path))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A crafted launcher of the user's may name the package manager's own
// folders: they belong to packages, and are never offered.
TEST(DesktopApps, PackagedFoldersAreNeverOfferedWhateverTheLauncherIsNamed)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("var/lib/dpkg/info/dpkg.list"), "/.\n/var\n/var/lib\n/var/lib/dpkg\n/var/lib/dpkg/info\n");
    writeFile(f.at("var/lib/dpkg/info/apt.list"), "/.\n/var/lib/apt\n/var/lib/apt/lists\n/var/cache/apt\n");
    writeFile(f.at("var/lib/dpkg/info/systemd.list"),
              "/.\n/var/lib/systemd\n/var/lib/systemd/deb-systemd-helper-enabled\n");
    for (const char *name : {"dpkg", "apt", "systemd"}) {
        entry(f.inHome(QStringLiteral(".local/share/applications/%1.desktop").arg(QLatin1String(name))),
              QStringLiteral("Type=Application\nName=%1\nExec=%1\n").arg(QLatin1String(name)));
    }
    testsupport::makeDir(f.at("var/lib/apt/lists"));
    testsupport::makeDir(f.at("var/cache/apt"));
    testsupport::makeDir(f.at("var/lib/systemd/deb-systemd-helper-enabled"));
    UninstallerFixture::makeFolderWithFile(f.inHome(".cache/apt"));
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 3);
    QStringList offered;
    for (const CategoryInfo &c : list)
        offered += pathsOf(c);
    for (const QString &path : offered)
        EXPECT_TRUE(path.startsWith(f.home() + "/")) << path.toStdString();
    // The installed package answers to its name: its cache is its own.
    EXPECT_FALSE(offered.contains(f.inHome(".cache/apt")));
}

// An application a package installed is removed through its package: its
// launcher is never a file to delete, nor is anything outside the home.
TEST(DesktopApps, PackagedApplicationGoesWithItsPackage)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("var/lib/dpkg/info/vim.list"), "/.\n/usr/bin/vim.basic\n/usr/share/applications/vim.desktop\n");
    writeFile(f.at("var/lib/dpkg/info/vim-common.list"), "/.\n/var/lib/vim\n/var/lib/vim/addons\n");
    writeFile(f.at("usr/bin/vim"), "#!/bin/sh\n");
    entry(f.at("usr/share/applications/vim.desktop"), "Type=Application\nName=Vim\nExec=vim %F\n");
    UninstallerFixture::makeFolderWithFile(f.at("var/lib/vim/addons"));
    UninstallerFixture::makeFolderWithFile(f.at("var/cache/vim")); // made at run time: no package's
    UninstallerFixture::makeFolderWithFile(f.inHome(".cache/vim"));
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    const CategoryInfo &vim = list.first();
    EXPECT_EQ(vim.title, "Vim");
    EXPECT_EQ(vim.description, "package:vim");
    ASSERT_EQ(vim.details.size(), 2);
    EXPECT_EQ(vim.details.at(0)->id, std::optional<QString>("package:vim"));
    EXPECT_EQ(vim.details.at(0)->title, "Package vim");
    EXPECT_FALSE(vim.details.at(0)->canModify);
    EXPECT_EQ(vim.details.at(1)->url.toLocalFile(), f.inHome(".cache/vim"));
    EXPECT_EQ(vim.details.at(1)->title, "~/.cache/vim");
    EXPECT_TRUE(vim.details.at(1)->canModify);
}

// A package's record shows what dpkg says the package takes (KiB x 1024).
TEST(DesktopApps, APackagesRecordShowsItsInstalledSize)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("var/lib/dpkg/info/vim.list"), "/.\n/usr/share/applications/vim.desktop\n");
    writeFile(f.at("var/lib/dpkg/info/bleachbit.list"), "/.\n/usr/share/applications/bleachbit.desktop\n");
    writeFile(f.at("var/lib/dpkg/info/unsized.list"), "/.\n/usr/share/applications/unsized.desktop\n");
    writeFile(f.at("var/lib/dpkg/status"),
              "Package: vim\nStatus: install ok installed\nArchitecture: amd64\nInstalled-Size: 3650\n\n"
              "Package: bleachbit\nStatus: install ok installed\nArchitecture: all\nInstalled-Size: 2797\n\n"
              "Package: unsized\nStatus: install ok installed\n");
    entry(f.at("usr/share/applications/vim.desktop"), "Type=Application\nName=Vim\n");
    entry(f.at("usr/share/applications/bleachbit.desktop"), "Type=Application\nName=BleachBit\n");
    entry(f.at("usr/share/applications/unsized.desktop"), "Type=Application\nName=Unsized\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/bleachbit"), 10);
    const QList<CategoryInfo> list = scan(f, "pro");
    struct Want {
        const char *title;
        qint64 package;
        qint64 total;
    };
    for (const Want &w : {Want{"Vim", 3650 * 1024, 3650 * 1024}, Want{"BleachBit", 2797 * 1024, 2797 * 1024 + 10},
                          Want{"Unsized", 0, 0}}) {
        const CategoryInfo *c = categoryNamed(list, QLatin1String(w.title));
        ASSERT_TRUE(c) << w.title;
        EXPECT_EQ(c->details.first()->size, w.package) << w.title;
        EXPECT_EQ(c->size, w.total) << w.title;
    }
}

TEST(DesktopApps, RemovalFollowsWhereTheApplicationCameFrom)
{
    UninstallerFixture f(Paths::Table::Linux);
    writeFile(f.at("var/lib/dpkg/info/maps.list"), "/usr/share/applications/org.gnome.Maps.desktop\n");
    entry(f.at("usr/share/applications/org.gnome.Maps.desktop"), "Type=Application\nName=Maps\n");
    entry(f.at("var/lib/flatpak/exports/share/applications/org.flat.Pak.desktop"),
          "Type=Application\nName=Pak\nExec=/usr/bin/flatpak run org.flat.Pak\nX-Flatpak=org.flat.Pak\n");
    writeFile(f.inHome("Apps/Tool.AppImage"), "ELF");
    entry(f.inHome(".local/share/applications/tool.desktop"),
          "Type=Application\nName=Tool\nExec=\"" + f.inHome("Apps/Tool.AppImage").mid(f.root().size()) + "\"\n");
    entry(f.at("usr/local/share/applications/local.desktop"), "Type=Application\nName=Local\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".var/app/org.flat.Pak"));
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/flatpak")); // the tool's, not the application's

    const QList<CategoryInfo> list = scan(f, "pro");
    struct Want {
        const char *title;
        const char *removal;
        QStringList paths;
        QList<bool> byUser;
    };
    const QList<Want> wants{
        {"Tool",
         "files",
         {f.inHome(".local/share/applications/tool.desktop"), f.inHome("Apps/Tool.AppImage")},
         {true, true}},
        {"Maps", "package:maps", {f.at("usr/share/applications/org.gnome.Maps.desktop")}, {false}},
        {"Local", "files", {f.at("usr/local/share/applications/local.desktop")}, {false}},
        {"Pak",
         "flatpak:org.flat.Pak",
         {f.at("var/lib/flatpak/exports/share/applications/org.flat.Pak.desktop"), f.inHome(".var/app/org.flat.Pak")},
         {false, true}},
    };
    ASSERT_EQ(list.size(), wants.size());
    for (const Want &w : wants) {
        const CategoryInfo *c = categoryNamed(list, QLatin1String(w.title));
        ASSERT_TRUE(c) << w.title;
        EXPECT_EQ(c->description, QLatin1String(w.removal)) << w.title;
        EXPECT_EQ(pathsOf(*c), w.paths) << w.title;
        QList<bool> byUser;
        for (const DetailInfoRef &d : c->details)
            byUser.append(d->canModify);
        EXPECT_EQ(byUser, w.byUser) << w.title;
    }
}

// --- the Trash ----------------------------------------------------------------

TEST(DesktopApps, TrashedLauncherOffersHomeLeftoversOnlyOnceTheApplicationIsGone)
{
    UninstallerFixture f(Paths::Table::Linux);
    // vim is still installed: a copy of its launcher in the Trash says nothing.
    writeFile(f.at("usr/bin/vim"), "#!/bin/sh\n");
    entry(f.at("usr/share/applications/vim.desktop"), "Type=Application\nName=Vim\nExec=vim\n");
    UninstallerFixture::makeFolderWithFile(f.at("var/lib/vim"));
    UninstallerFixture::makeFolderWithFile(f.inHome(".cache/vim"));
    const QString vimCopy = f.inHome(".local/share/Trash/files/vim.desktop");
    entry(vimCopy, "Type=Application\nName=Vim\nExec=vim\n");
    // Editor's launcher and program are gone.
    const QString editor = f.inHome(".local/share/Trash/files/org.example.Editor.desktop");
    entry(editor, "Type=Application\nName=Editor\nExec=editor-bin\nIcon=accessories-text-editor\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/org.example.Editor"));
    UninstallerFixture::makeFolderWithFile(f.at("var/lib/org.example.Editor"));
    // A program it ran from PATH was never its own: the name is no claim.
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/editor-bin"));
    // A program still on the machine keeps the application installed.
    const QString kept = f.inHome(".local/share/Trash/files/kept.desktop");
    writeFile(f.at("usr/bin/kept-bin"), "#!/bin/sh\n");
    entry(kept, "Type=Application\nName=Kept\nExec=kept-bin\n");

    const QList<CategoryInfo> list = UninstallerService::getAppList(
        {QUrl::fromLocalFile(vimCopy), QUrl::fromLocalFile(editor), QUrl::fromLocalFile(kept)}, f.paths);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().title, "Editor");
    EXPECT_EQ(pathsOf(list.first()), (QStringList{editor, f.inHome(".config/org.example.Editor")}));
    EXPECT_EQ(list.first().details.at(0)->icon, ImageRef::themeIcon("accessories-text-editor"));
}

// --- what a launcher may claim -------------------------------------------------

struct ClaimCase {
    const char *name;
    const char *launcher; // "~/..." in the home, else below the root
    const char *body;
    const char *system;  // a machine folder named like the application
    bool offered;        // in the full scan
    bool homeOffered;    // the home's folder of that name
    const char *program; // the launcher's own program, below the root
};

void PrintTo(const ClaimCase &c, std::ostream *os)
{
    *os << c.name;
}

class SystemClaims : public ::testing::TestWithParam<ClaimCase>
{};

// A launcher in the home speaks for that home only; a system launcher no
// package owns may claim machine folders, but never one an installed
// package's name, files or maintainer scripts name.
TEST_P(SystemClaims, OnlyAnUnpackagedSystemLauncherClaimsMachineFolders)
{
    UninstallerFixture f(Paths::Table::Linux);
    const ClaimCase &c = GetParam();
    writeFile(f.at("var/lib/dpkg/info/fontconfig.list"), "/.\n/usr/bin/fc-cache\n");
    writeFile(f.at("var/lib/dpkg/info/python3.11-minimal.list"), "/.\n/usr/bin/python3.11\n");
    writeFile(f.at("var/lib/dpkg/info/python3.11-minimal.postinst"), "#!/bin/sh\nmkdir -p /var/lib/python/\n");
    writeFile(f.at("usr/bin/python3"), "#!/bin/sh\n");
    if (c.program)
        writeFile(f.at(QLatin1String(c.program)), "#!/bin/sh\n");
    entry(desktopPlace(f, QString::fromUtf8(c.launcher)), QString::fromUtf8(c.body));
    const QString system = f.at(QString::fromUtf8(c.system));
    UninstallerFixture::makeFolderWithFile(system);
    const QString own = f.inHome(QStringLiteral(".cache/") + QFileInfo(system).fileName());
    UninstallerFixture::makeFolderWithFile(own);
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    const QStringList offered = pathsOf(list.first());
    EXPECT_EQ(offered.contains(system), c.offered);
    EXPECT_EQ(offered.contains(own), c.homeOffered);
    // The helper hears the program a machine-wide place was found by, as
    // it is when the leftover goes; the home's folders go on no condition.
    for (const DetailInfoRef &record : list.first().details) {
        const std::optional<QJsonObject> conditions = UninstallerService::deedConditions(*record);
        ASSERT_TRUE(conditions) << record->url.toLocalFile().toStdString();
        if (record->url.toLocalFile() != system) {
            EXPECT_TRUE(conditions->isEmpty()) << record->url.toLocalFile().toStdString();
            continue;
        }
        const auto program = MachineLeftovers::OwnProgram::fromJson(conditions->value(QStringLiteral("ownProgram")));
        ASSERT_TRUE(program);
        EXPECT_EQ(program->path, QFile::encodeName(f.at(QLatin1String(c.program))));
        EXPECT_TRUE(MachineLeftovers::OwnProgram::look(f.at(QLatin1String(c.program)))->seen.sameItemAs(program->seen));
        // A program gone by then leaves the place where it is.
        ASSERT_TRUE(QFile::remove(f.at(QLatin1String(c.program))));
        EXPECT_FALSE(UninstallerService::deedConditions(*record));
    }
}

// A launcher of a tool (python3, fc-cache) names nothing of its own; one
// of its own program in a folder of its own claims the home's folders, and
// the machine's only from a system launcher.
INSTANTIATE_TEST_SUITE_P(
    Launchers, SystemClaims,
    ::testing::Values(ClaimCase{"HomePython", "~/.local/share/applications/python.desktop",
                                "Type=Application\nName=Python\nExec=python3\n", "var/lib/python", false, false,
                                nullptr},
                      ClaimCase{"HomeFontconfig", "~/.local/share/applications/fontconfig.desktop",
                                "Type=Application\nName=Fonts\nExec=fc-cache\n", "var/cache/fontconfig", false, false,
                                nullptr},
                      ClaimCase{"HomePostgresql", "~/.local/share/applications/postgresql.desktop",
                                "Type=Application\nName=Postgres\n", "var/cache/postgresql", false, false, nullptr},
                      ClaimCase{"HomeOwnTool", "~/.local/share/applications/mytool.desktop",
                                "Type=Application\nName=Tool\nExec=/opt/Tool/mytool\n", "var/lib/mytool", false, true,
                                "opt/Tool/mytool"},
                      ClaimCase{"SystemNamedByAPackage", "usr/local/share/applications/fontconfig.desktop",
                                "Type=Application\nName=Fonts\nExec=/opt/Fonts/fontconfig\n", "var/cache/fontconfig",
                                false, false, "opt/Fonts/fontconfig"},
                      ClaimCase{"SystemNamedByAScript", "usr/local/share/applications/python.desktop",
                                "Type=Application\nName=Python\nExec=/opt/Python/python\n", "var/lib/python", false,
                                true, "opt/Python/python"},
                      ClaimCase{"SystemWithoutAProgram", "usr/local/share/applications/mytool.desktop",
                                "Type=Application\nName=Tool\n", "var/lib/mytool", false, false, nullptr},
                      ClaimCase{"SystemOwnTool", "usr/local/share/applications/mytool.desktop",
                                "Type=Application\nName=Tool\nExec=/opt/Tool/mytool\n", "var/lib/mytool", true, true,
                                "opt/Tool/mytool"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ProgramCase {
    const char *name;
    const char *program; // below the home
    const char *exec;    // "@" stands for the program's machine path
    bool offered;
    const char *link = nullptr;   // a folder of the home made a link...
    const char *target = nullptr; // ...to this folder below the root
    bool packaged = false;        // the target and the program in it are a package's
    bool onPath = false;          // the program's folder is on PATH
};

void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class OwnPrograms : public ::testing::TestWithParam<ProgramCase>
{};

// A program goes with its launcher only when it is the application's own.
TEST_P(OwnPrograms, OnlyTheApplicationsOwnProgramGoesWithIt)
{
    UninstallerFixture f(Paths::Table::Linux);
    const ProgramCase &c = GetParam();
    const QString program = f.inHome(QString::fromUtf8(c.program));
    if (c.link) {
        testsupport::makeDir(f.at(c.target));
        UninstallerFixture::link(f.at(c.target), f.inHome(c.link));
    }
    if (c.packaged)
        writeFile(f.at("var/lib/dpkg/info/mygame.list"),
                  QByteArray("/.\n/") + c.target + "\n/" + c.target + "/mygame\n");
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    if (c.onPath)
        qputenv("PATH", QFile::encodeName(QFileInfo(program).path()) + ':' + path);
    writeFile(program, "#!/bin/sh\n");
    // Another launcher starts a program of the shared folder.
    writeFile(f.inHome("games/MyGame/editor"), "#!/bin/sh\n");
    entry(f.inHome(".local/share/applications/level-editor.desktop"),
          "Type=Application\nName=Level Editor\nExec=" + f.inHome("games/MyGame/editor").mid(f.root().size()) + "\n");
    const QString exec = QString::fromUtf8(c.exec).replace(QLatin1Char('@'), program.mid(f.root().size()));
    entry(f.inHome(".local/share/applications/mine.desktop"), "Type=Application\nName=MyGame\nExec=" + exec + "\n");
    const QList<CategoryInfo> list = scan(f, "pro");
    const CategoryInfo *mine = categoryNamed(list, "MyGame");
    ASSERT_TRUE(mine);
    EXPECT_EQ(pathsOf(*mine).contains(program), c.offered);
    EXPECT_TRUE(QFileInfo::exists(program));
}

INSTANTIATE_TEST_SUITE_P(Programs, OwnPrograms,
                         ::testing::Values(ProgramCase{"AppImage", "Apps/MyGame-1.2.AppImage", "\"@\" %U", true},
                                           ProgramCase{"OwnFolder", "opt/MyGame/mygame", "@", true},
                                           ProgramCase{"ThroughEnv", "opt/MyGame/mygame", "env A=1 @", true},
                                           ProgramCase{"OnPath", ".local/bin/mygame", "mygame", false},
                                           ProgramCase{"NodeOnPath", ".local/bin/node", "node", false},
                                           ProgramCase{"ToolchainBin", ".nvm/versions/node/v20/bin/node", "@", false},
                                           ProgramCase{"Shim", ".pyenv/shims/python3", "@ -i", false},
                                           ProgramCase{"UserBin", ".local/bin/mygame", "@", false},
                                           ProgramCase{"SharedFolder", "games/MyGame/mygame", "@", false},
                                           ProgramCase{"ThroughALinkedFolder", "Apps/MyGame/mygame", "@", false,
                                                       "Apps/MyGame", "elsewhere/mygame-dir"},
                                           ProgramCase{"LinkedToAPackagedFolder", "Apps/MyGame/mygame", "@", false,
                                                       "Apps/MyGame", "opt/mygame", true},
                                           ProgramCase{"OwnFolderOnPath", "MyGame/mygame", "@", false, nullptr, nullptr,
                                                       false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- whose names a launcher's program lends ---------------------------------

struct ToolCase {
    const char *name;
    const char *launcher; // "~/..." in the home, else below the root
    const char *exec;     // "~" stands for the home's machine path
    const char *program;  // the program's file, "~/..." or below the root
    bool packaged;        // a package lists the program
    QStringList offered;  // besides the launcher, in the full scan
    QStringList kept;     // the tool's own, never offered
};

void PrintTo(const ToolCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramNames : public ::testing::TestWithParam<ToolCase>
{};

// A launcher of a tool it merely runs (git gui, rsync, psql) names nothing:
// the tool keeps its settings, in the home and machine-wide. A program of
// the application's own lends its name and the launcher's.
TEST_P(ProgramNames, OnlyTheApplicationsOwnProgramLendsItsName)
{
    UninstallerFixture f(Paths::Table::Linux);
    const ToolCase &c = GetParam();
    const QString program = desktopPlace(f, QString::fromUtf8(c.program));
    writeFile(program, "#!/bin/sh\n");
    if (c.packaged)
        writeFile(f.at("var/lib/dpkg/info/tool.list"), "/.\n" + program.mid(f.root().size()).toUtf8() + "\n");
    const QString launcher = desktopPlace(f, QString::fromUtf8(c.launcher));
    const QString exec = QString::fromUtf8(c.exec).replace(QLatin1Char('~'), f.home().mid(f.root().size()));
    entry(launcher, "Type=Application\nName=Foo\nExec=" + exec + "\n");
    for (const QStringList *list : {&c.offered, &c.kept})
        for (const QString &path : *list)
            UninstallerFixture::makeFolderWithFile(desktopPlace(f, path));

    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    QStringList want{launcher};
    if (program.startsWith(f.home() + "/") && program.contains("/Applications/"))
        want << program << QFileInfo(program).path(); // its own program goes with it, and its folder
    for (const QString &path : c.offered)
        want.append(desktopPlace(f, path));
    EXPECT_EQ(pathsOf(list.first()), want);
    for (const QString &path : c.kept)
        EXPECT_TRUE(QFileInfo::exists(desktopPlace(f, path) + "/data")) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramNames,
                         ::testing::Values(ToolCase{"GitGui",
                                                    "~/.local/share/applications/git-gui.desktop",
                                                    "/usr/bin/git gui",
                                                    "usr/bin/git",
                                                    true,
                                                    {},
                                                    {"~/.config/git", "~/.cache/git", "~/.config/git-gui"}},
                                           ToolCase{"GitGuiUnpackaged",
                                                    "~/.local/share/applications/git-gui.desktop",
                                                    "/usr/bin/git gui",
                                                    "usr/bin/git",
                                                    false,
                                                    {},
                                                    {"~/.config/git"}},
                                           ToolCase{"Rsync",
                                                    "~/.local/share/applications/backup.desktop",
                                                    "/usr/bin/rsync -a ~/Documents /media/backup",
                                                    "usr/bin/rsync",
                                                    true,
                                                    {},
                                                    {"~/.config/rsync"}},
                                           ToolCase{"RcloneFromPath",
                                                    "~/.local/share/applications/cloud-mount.desktop",
                                                    "rclone mount remote: ~/Cloud",
                                                    "usr/bin/rclone",
                                                    false,
                                                    {},
                                                    {"~/.config/rclone", "~/.cache/rclone"}},
                                           ToolCase{"PsqlMachineWide",
                                                    "usr/local/share/applications/db-shell.desktop",
                                                    "/usr/bin/psql",
                                                    "usr/bin/psql",
                                                    true,
                                                    {},
                                                    {"var/lib/psql", "~/.config/psql"}},
                                           ToolCase{"HandInstalledDocker",
                                                    "usr/local/share/applications/containers.desktop",
                                                    "/usr/local/bin/docker run --rm -it box",
                                                    "usr/local/bin/docker",
                                                    false,
                                                    {},
                                                    {"var/lib/docker", "~/.config/docker", "~/.config/containers"}},
                                           // A program in a folder of the application's own names it.
                                           ToolCase{"OwnFolderInTheHome",
                                                    "~/.local/share/applications/org.example.Foo.desktop",
                                                    "~/Applications/Foo/foo-bin %F",
                                                    "~/Applications/Foo/foo-bin",
                                                    false,
                                                    {"~/.cache/foo-bin", "~/.config/foo-bin"},
                                                    {}},
                                           ToolCase{"OwnFolderMachineWide",
                                                    "usr/local/share/applications/org.example.Foo.desktop",
                                                    "/opt/Foo/foo-bin",
                                                    "opt/Foo/foo-bin",
                                                    false,
                                                    {"~/.config/foo-bin", "var/lib/foo-bin"},
                                                    {}}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- whose a name is ------------------------------------------------------

// This machine's own list of a package when it has one, else the lines given:
// a name's owner is told by what the package manager really lists.
QByteArray packageList(const char *package, const QByteArray &fallback)
{
    QFile real(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(QLatin1String(package)));
    return real.open(QIODevice::ReadOnly) ? real.readAll() : fallback;
}

struct OthersCase {
    const char *name;
    const char *launcher;    // "~/..." in the home, else below the root
    const char *body;        // "~" stands for the home's machine path
    QStringList programs;    // files made below the root ("~/..." in the home)
    QStringList packages;    // packages whose lists are written ("NAME:/path" lines, or this machine's)
    QStringList offered;     // besides the launcher (and an own program in the home), in the full scan
    QStringList kept;        // another program's, never offered
    QStringList systemOwned; // of these, owned by the system account "mysql"
};

void PrintTo(const OthersCase &c, std::ostream *os)
{
    *os << c.name;
}

class OthersNames : public ::testing::TestWithParam<OthersCase>
{};

// A launcher's id, its window class and its program's name lend leftovers
// only when the launcher is the application's own and nobody else on the
// machine answers to the name: another command, package, launcher or
// account. Machine-wide places only for an own program in a folder of its
// own, never a system account's.
TEST_P(OthersNames, ANameNobodyElseAnswersToIsTheApplications)
{
    UninstallerFixture f(Paths::Table::Linux);
    const OthersCase &c = GetParam();
    const auto place = [&](const QString &p) { return desktopPlace(f, p); };
    for (const QString &program : c.programs)
        writeFile(place(program), "#!/bin/sh\n");
    for (const QString &package : c.packages) {
        const QString name = package.section(QLatin1Char(':'), 0, 0);
        const QString lines = package.section(QLatin1Char(':'), 1);
        const QByteArray list = lines.isEmpty() ? packageList(name.toUtf8().constData(), {})
                                                : packageList(name.toUtf8().constData(), lines.toUtf8());
        writeFile(f.at("var/lib/dpkg/info/" + name + ".list"), list);
        // Its programs are there, as on the machine.
        for (const QByteArray &line : list.split('\n'))
            if (line.startsWith("/usr/bin/") && !QFileInfo::exists(f.at(QString::fromUtf8(line.mid(1)))))
                writeFile(f.at(QString::fromUtf8(line.mid(1))), "#!/bin/sh\n");
    }
    writeFile(f.at("etc/passwd"),
              "root:x:0:0:root:/root:/bin/bash\nmysql:x:101:101::/nonexistent:/bin/false\n"
              "user:x:1000:1000::/home/user:/bin/bash\n");
    const QString launcher = place(QString::fromUtf8(c.launcher));
    entry(launcher, QString::fromUtf8(c.body).replace(QLatin1Char('~'), f.home().mid(f.root().size())));
    for (const QStringList *list : {&c.offered, &c.kept})
        for (const QString &path : *list)
            UninstallerFixture::makeFolderWithFile(place(path));
    for (const QString &path : c.systemOwned)
        ASSERT_EQ(::chown(QFile::encodeName(place(path)).constData(), 101, 101), 0) << path.toStdString();

    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    QStringList want{launcher};
    for (const QString &program : c.programs)
        if (program.startsWith("~/") && program.contains("/Applications/"))
            want << place(program) << QFileInfo(place(program)).path();
    for (const QString &path : c.offered)
        want.append(place(path));
    EXPECT_EQ(pathsOf(list.first()), want);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OthersNames,
    ::testing::Values(
        // git stays installed: its settings are its own, not the launcher's.
        OthersCase{"GitGuiNamedGit",
                   "~/.local/share/applications/git.desktop",
                   "Type=Application\nName=Git\nExec=/usr/bin/git gui\n",
                   {},
                   {"git:/.\n/usr\n/usr/bin\n/usr/bin/git\n"},
                   {},
                   {"~/.config/git", "~/.cache/git"}},
        // A window class is the editor's, whose program is on PATH.
        OthersCase{"ClassOfTheEditor",
                   "~/.local/share/applications/project.desktop",
                   "Type=Application\nName=Project\nExec=code ~/proj\nStartupWMClass=Code\n",
                   {"usr/share/code/code"},
                   {"code:/.\n/usr/share/code/code\n/usr/bin/code\n"},
                   {},
                   {"~/.config/Code"}},
        OthersCase{"ClassOfTheBrowser",
                   "~/.local/share/applications/web.desktop",
                   "Type=Application\nName=Web\nExec=firefox-esr --new-window\nStartupWMClass=Firefox\n",
                   {"usr/lib/firefox-esr/firefox"},
                   {"firefox-esr:/.\n/usr/lib/firefox-esr/firefox\n/usr/bin/firefox-esr\n"},
                   {},
                   {"~/.config/Firefox", "~/.cache/Firefox"}},
        // A hand-installed docker beside the launcher's own docker-ui, both on PATH.
        OthersCase{"DockerUiBesideDocker",
                   "usr/local/share/applications/docker.desktop",
                   "Type=Application\nName=Docker UI\nExec=/usr/local/bin/docker-ui\n",
                   {"usr/local/bin/docker-ui", "usr/local/bin/docker"},
                   {},
                   {},
                   {"var/lib/docker", "var/cache/docker", "etc/xdg/docker", "~/.config/docker"}},
        // mysql is a program and a system account, /var/lib/mysql its own.
        OthersCase{"WorkbenchClassedMysql",
                   "usr/local/share/applications/workbench.desktop",
                   "Type=Application\nName=Workbench\nExec=/usr/local/bin/mysql-workbench\nStartupWMClass=mysql\n",
                   {"usr/local/bin/mysql-workbench"},
                   {"mysql-client:/.\n/usr/bin/mysql\n"},
                   {},
                   {"var/lib/mysql", "~/.config/mysql"},
                   {"var/lib/mysql"}},
        // A folder of its own outside PATH: its names are its own, in the
        // home and machine-wide, but never a place a system account owns.
        OthersCase{"OwnFolderMachineWide",
                   "usr/local/share/applications/dbtool.desktop",
                   "Type=Application\nName=DbTool\nExec=/opt/DbTool/dbtool-bin\nStartupWMClass=DbTool\n",
                   {"opt/DbTool/dbtool-bin"},
                   {},
                   {"~/.config/DbTool", "~/.config/dbtool-bin", "var/lib/dbtool-bin"},
                   {"var/cache/DbTool"},
                   {"var/cache/DbTool"}},
        // The same program in a folder on PATH lends no machine-wide place.
        OthersCase{"OwnProgramOnPath",
                   "usr/local/share/applications/dbtool.desktop",
                   "Type=Application\nName=DbTool\nExec=/usr/local/bin/dbtool-bin\n",
                   {"usr/local/bin/dbtool-bin"},
                   {},
                   {},
                   {"var/lib/dbtool", "var/lib/dbtool-bin", "~/.config/dbtool"}},
        OthersCase{"OwnFolderInTheHome",
                   "~/.local/share/applications/notes.desktop",
                   "Type=Application\nName=Notes\nExec=~/Applications/Notes/notes-bin\n",
                   {"~/Applications/Notes/notes-bin"},
                   {},
                   {"~/.cache/notes", "~/.config/notes-bin"},
                   {}},
        // A reverse-DNS id is one application's, whatever it runs; its
        // window class, a tool's, is not.
        OthersCase{"ReverseDnsId",
                   "~/.local/share/applications/org.example.Notes.desktop",
                   "Type=Application\nName=Notes\nExec=/usr/bin/python3 notes.py\nStartupWMClass=python3\n",
                   {"usr/bin/python3"},
                   {},
                   {"~/.config/org.example.Notes"},
                   {"~/.config/python3"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct OwnFolderCase {
    const char *name;
    const char *program; // below the home
    QStringList beside;  // other files in its folder
    bool folderOffered;
};

void PrintTo(const OwnFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class OwnFolders : public ::testing::TestWithParam<OwnFolderCase>
{};

// The folder a program lies in alone, named after the application, is the
// program's own: it is offered after the program, sizeless (its bytes are
// the program's) and tagged to go only once empty.
TEST_P(OwnFolders, OnlyAFolderOfTheProgramsOwnIsOffered)
{
    UninstallerFixture f(Paths::Table::Linux);
    const OwnFolderCase &c = GetParam();
    const QString program = f.inHome(QString::fromUtf8(c.program));
    writeFile(program, QByteArray(4000, 'A'));
    for (const QString &other : c.beside)
        writeFile(QFileInfo(program).path() + "/" + other, "mine");
    const QString launcher = f.inHome(".local/share/applications/notemaker.desktop");
    entry(launcher, "Type=Application\nName=NoteMaker\nExec=\"" + program.mid(f.root().size()) + "\" %U\n");
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    const QString folder = QFileInfo(program).path();
    QStringList want{launcher, program};
    if (c.folderOffered)
        want.append(folder);
    EXPECT_EQ(pathsOf(list.first()), want);
    if (c.folderOffered) {
        const DetailInfoRef &record = list.first().details.last();
        EXPECT_EQ(record->kind, DetailKind::Folder);
        EXPECT_EQ(record->size, 0);
        EXPECT_TRUE(record->canModify);
        EXPECT_TRUE(UninstallerService::deedVouch(*record, list));
    }
    for (const DetailInfoRef &record : list.first().details)
        if (record->url.toLocalFile() != folder) {
            EXPECT_FALSE(UninstallerService::deedVouch(*record, list)) << record->title.toStdString();
        }
    EXPECT_EQ(list.first().size, 4000 + QFileInfo(launcher).size());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OwnFolders,
    ::testing::Values(
        OwnFolderCase{"AppImageAlone", "Applications/NoteMaker/NoteMaker.AppImage", {}, true},
        OwnFolderCase{"VersionedAppImage", "Applications/NoteMaker/NoteMaker-1.2-x86_64.AppImage", {}, true},
        OwnFolderCase{"NamedAfterTheAppImage", "Apps/notes-tool/notes-tool.AppImage", {}, true},
        OwnFolderCase{"ProgramInItsFolder", "Applications/NoteMaker/notemaker", {}, true},
        OwnFolderCase{"FolderHoldsMore", "Applications/NoteMaker/NoteMaker.AppImage", {"notes.txt"}, false},
        OwnFolderCase{"FolderHoldsAHiddenFile", "Applications/NoteMaker/NoteMaker.AppImage", {".settings"}, false},
        OwnFolderCase{"SharedFolder", "Applications/NoteMaker.AppImage", {}, false},
        OwnFolderCase{"Downloads", "Downloads/NoteMaker.AppImage", {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A record keeps what the scan saw of its item, reached without a link at
// any level: a launcher found through a linked folder of the home is not
// offered, since its file lies anywhere.
TEST(DesktopApps, NothingReachedThroughALinkIsOffered)
{
    UninstallerFixture f(Paths::Table::Linux);
    testsupport::makeDir(f.at("elsewhere/local"));
    UninstallerFixture::link(f.at("elsewhere/local"), f.inHome(".local"));
    entry(f.inHome(".local/share/applications/org.example.Tool.desktop"), "Type=Application\nName=Tool\n");
    UninstallerFixture::makeFolderWithFile(f.inHome(".config/org.example.Tool"));
    UninstallerFixture::makeFolderWithFile(f.inHome(".cache/org.example.Tool"));
    const QList<CategoryInfo> list = scan(f, "pro");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(pathsOf(list.first()),
              (QStringList{f.inHome(".cache/org.example.Tool"), f.inHome(".config/org.example.Tool")}));
    for (const DetailInfoRef &d : list.first().details) {
        ASSERT_TRUE(d->seen) << d->title.toStdString();
        EXPECT_EQ(d->seen->path, QFile::encodeName(d->url.toLocalFile()));
    }
    // Its launcher stays: its leftovers may not go without it.
    EXPECT_FALSE(UninstallerService::isApplicationGone(list.first(), f.paths));
}

struct FlatpakIdCase {
    const char *id;
    bool valid;
};

void PrintTo(const FlatpakIdCase &c, std::ostream *os)
{
    *os << c.id;
}

class FlatpakIds : public ::testing::TestWithParam<FlatpakIdCase>
{};

// The id of an exported launcher is its file name, taken only when Flatpak
// itself would take it; a launcher's own key never names a Flatpak.
TEST_P(FlatpakIds, OnlyWhatFlatpakTakesIsAFlatpak)
{
    const FlatpakIdCase &c = GetParam();
    const QString id = QString::fromUtf8(c.id);
    EXPECT_EQ(DesktopApps::isFlatpakId(id), c.valid);
    UninstallerFixture f(Paths::Table::Linux);
    entry(f.inHome(".local/share/flatpak/exports/share/applications/" + id + ".desktop"),
          "Type=Application\nName=Exported\nExec=flatpak run " + id + "\n");
    entry(f.inHome(".local/share/applications/crafted.desktop"),
          "Type=Application\nName=Crafted\nExec=crafted\nX-Flatpak=" + id + "\n");
    const QList<CategoryInfo> list = scan(f, "pro");
    const CategoryInfo *exported = categoryNamed(list, "Exported");
    ASSERT_EQ(exported != nullptr, c.valid);
    if (exported) {
        EXPECT_EQ(exported->description, "flatpak:" + id);
        EXPECT_EQ(exported->details.first()->title, "Flatpak " + id);
    }
    const CategoryInfo *crafted = categoryNamed(list, "Crafted");
    ASSERT_TRUE(crafted);
    EXPECT_EQ(crafted->description, "files");
}

INSTANTIATE_TEST_SUITE_P(Ids, FlatpakIds,
                         ::testing::Values(FlatpakIdCase{"org.flat.Pak", true},
                                           FlatpakIdCase{"org.flat.Pak-beta", true},
                                           FlatpakIdCase{"io.git_hub.App_2", true}, FlatpakIdCase{"--all", false},
                                           FlatpakIdCase{"-org.flat.Pak", false}, FlatpakIdCase{"org.flat", false},
                                           FlatpakIdCase{"1org.flat.Pak", false}, FlatpakIdCase{"org.2flat.Pak", false},
                                           FlatpakIdCase{"org.flat-x.Pak", false}, FlatpakIdCase{"org..Pak", false},
                                           FlatpakIdCase{"org.x;rm.Pak", false}, FlatpakIdCase{"org.x.P k", false}),
                         [](const auto &info) {
                             std::string name = std::to_string(info.index);
                             for (const char ch : std::string(info.param.id))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
