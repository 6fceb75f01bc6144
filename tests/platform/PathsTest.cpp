/*
 * Checks how Paths turns a Location into a folder path under the macOS and Linux tables. Most
 * tests build a Paths with forRoot, which puts a chosen root in front of the paths and takes a
 * user name, so both tables can be checked on one machine. Two parameterized suites share one test
 * body, and the tests after them cover lists, user-dirs.dirs, application data and volume trash.
 * The last two use Paths::current, which depends on process-wide state (HOME and the testing
 * override), so each has to put that state back before it ends.
 */
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

using Location = Paths::Location;

struct PathCase {
    Paths::Table table;
    Location location;
    const char *relative; // to the temporary root; "" = none
};

// Empty because it only ties the parameter type to the suite name. Each INSTANTIATE_TEST_SUITE_P
// below runs the one TEST_P body once per row, so a new location needs only a new row.
class PathsTableTest : public ::testing::TestWithParam<PathCase>
{};

TEST_P(PathsTableTest, LocationUnderTemporaryRoot)
{
    QTemporaryDir dir;
    const Paths paths = Paths::forRoot(dir.path(), GetParam().table, QStringLiteral("ada"));
    // Looks at the first character: "" starts with the terminator and gives an empty QString,
    // meaning the table has no such folder. Otherwise the root is prepended, so "/home/ada"
    // becomes the temporary folder's path followed by /home/ada. The leading slash in the rows is
    // therefore required.
    const QString expected = *GetParam().relative ? dir.path() + QString::fromUtf8(GetParam().relative) : QString();
    EXPECT_EQ(paths.path(GetParam().location), expected);
}

// Applications and Volumes are system-wide here, so their rows carry no user name, unlike those
// below /Users/ada.
INSTANTIATE_TEST_SUITE_P(
    MacOS, PathsTableTest,
    ::testing::Values(
        PathCase{Paths::Table::MacOS, Location::Home, "/Users/ada"},
        PathCase{Paths::Table::MacOS, Location::Library, "/Users/ada/Library"},
        PathCase{Paths::Table::MacOS, Location::ApplicationSupport, "/Users/ada/Library/Application Support"},
        PathCase{Paths::Table::MacOS, Location::Caches, "/Users/ada/Library/Caches"},
        PathCase{Paths::Table::MacOS, Location::Logs, "/Users/ada/Library/Logs"},
        PathCase{Paths::Table::MacOS, Location::Preferences, "/Users/ada/Library/Preferences"},
        PathCase{Paths::Table::MacOS, Location::Trash, "/Users/ada/.Trash"},
        PathCase{Paths::Table::MacOS, Location::Pictures, "/Users/ada/Pictures"},
        PathCase{Paths::Table::MacOS, Location::Documents, "/Users/ada/Documents"},
        PathCase{Paths::Table::MacOS, Location::Desktop, "/Users/ada/Desktop"},
        PathCase{Paths::Table::MacOS, Location::Downloads, "/Users/ada/Downloads"},
        PathCase{Paths::Table::MacOS, Location::Applications, "/Applications"},
        PathCase{Paths::Table::MacOS, Location::Volumes, "/Volumes"},
        PathCase{Paths::Table::MacOS, Location::ChromeSupport, "/Users/ada/Library/Application Support/Google/Chrome"},
        PathCase{Paths::Table::MacOS, Location::ChromeProfile,
                 "/Users/ada/Library/Application Support/Google/Chrome/Default"},
        PathCase{Paths::Table::MacOS, Location::FirefoxProfiles,
                 "/Users/ada/Library/Application Support/Firefox/profiles"},
        PathCase{Paths::Table::MacOS, Location::Safari, "/Users/ada/Library/Safari"},
        PathCase{Paths::Table::MacOS, Location::Mail, "/Users/ada/Library/Mail"},
        PathCase{Paths::Table::MacOS, Location::MailPersistenceInfo, "/Users/ada/Library/Mail/PersistenceInfo.plist"},
        PathCase{Paths::Table::MacOS, Location::MobileSyncBackup,
                 "/Users/ada/Library/Application Support/MobileSync/Backup"},
        PathCase{Paths::Table::MacOS, Location::PhotosLibrary, "/Users/ada/Pictures/Photos Library.photoslibrary"}));

// Rows with "" are locations that have no Linux counterpart and must give an empty path, not a
// guessed folder. Volumes shows only /media/ada because path() yields a single folder; the full
// list is checked through paths() below.
INSTANTIATE_TEST_SUITE_P(
    Linux, PathsTableTest,
    ::testing::Values(PathCase{Paths::Table::Linux, Location::Home, "/home/ada"},
                      PathCase{Paths::Table::Linux, Location::Library, ""},
                      PathCase{Paths::Table::Linux, Location::ApplicationSupport, "/home/ada/.local/share"},
                      PathCase{Paths::Table::Linux, Location::Caches, "/home/ada/.cache"},
                      PathCase{Paths::Table::Linux, Location::Logs, "/home/ada/.local/state"},
                      PathCase{Paths::Table::Linux, Location::Preferences, "/home/ada/.config"},
                      PathCase{Paths::Table::Linux, Location::Trash, "/home/ada/.local/share/Trash/files"},
                      PathCase{Paths::Table::Linux, Location::Pictures, "/home/ada/Pictures"},
                      PathCase{Paths::Table::Linux, Location::Documents, "/home/ada/Documents"},
                      PathCase{Paths::Table::Linux, Location::Desktop, "/home/ada/Desktop"},
                      PathCase{Paths::Table::Linux, Location::Downloads, "/home/ada/Downloads"},
                      PathCase{Paths::Table::Linux, Location::Applications, "/usr/share/applications"},
                      PathCase{Paths::Table::Linux, Location::Volumes, "/media/ada"},
                      PathCase{Paths::Table::Linux, Location::ChromeSupport, "/home/ada/.config/google-chrome"},
                      PathCase{Paths::Table::Linux, Location::ChromeProfile, "/home/ada/.config/google-chrome/Default"},
                      PathCase{Paths::Table::Linux, Location::FirefoxProfiles, "/home/ada/.mozilla/firefox"},
                      PathCase{Paths::Table::Linux, Location::Safari, ""},
                      PathCase{Paths::Table::Linux, Location::Mail, ""},
                      PathCase{Paths::Table::Linux, Location::MailPersistenceInfo, ""},
                      PathCase{Paths::Table::Linux, Location::MobileSyncBackup, ""},
                      PathCase{Paths::Table::Linux, Location::PhotosLibrary, ""}));

TEST(Paths, LinuxVolumesListBothMountFolders)
{
    const Paths paths = Paths::forRoot(QStringLiteral("/r"), Paths::Table::Linux, QStringLiteral("ada"));
    // The order counts, since QStringList compares element by element: the first entry is the one
    // that path() returns in the Linux table above.
    EXPECT_EQ(paths.paths(Location::Volumes), (QStringList{"/r/media/ada", "/r/run/media/ada"}));
    // A location without a folder gives an empty list, not a list holding one empty string.
    EXPECT_TRUE(paths.paths(Location::Library).isEmpty());
}

TEST(Paths, LinuxUserFoldersFollowUserDirsFile)
{
    QTemporaryDir dir;
    const Paths paths = Paths::forRoot(dir.path(), Paths::Table::Linux, QStringLiteral("ada"));
    // Written after paths was built, so the expectations below hold only if the file is read later
    // than forRoot. Taking the location from paths.home() keeps it inside the temporary root.
    testsupport::writeFile(paths.home() + "/.config/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                           "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                           "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                           "XDG_DOWNLOAD_DIR=\"relative/ignored\"\n");
    // $HOME in the file stands for the home of this Paths object, not for the HOME variable of the
    // test process.
    EXPECT_EQ(paths.path(Location::Pictures), paths.home() + "/Bilder");
    // The result is empty and does not fall back to the default Desktop folder.
    EXPECT_EQ(paths.path(Location::Desktop), QString()) << "a folder set to the home means unused";
    // An absolute value is taken as written, without the temporary root in front.
    EXPECT_EQ(paths.path(Location::Documents), QStringLiteral("/srv/docs"));
    // A relative value is ignored, so the default folder name under the home applies again.
    EXPECT_EQ(paths.path(Location::Downloads), paths.home() + "/Downloads");
}

TEST(Paths, ApplicationDataIsSupportFolderPlusIdentifier)
{
    const Paths mac = Paths::forRoot(QStringLiteral("/r"), Paths::Table::MacOS, QStringLiteral("ada"));
    EXPECT_EQ(mac.applicationData("com.quorvex.ZentidyPro"),
              QStringLiteral("/r/Users/ada/Library/Application Support/com.quorvex.ZentidyPro"));
    const Paths linux = Paths::forRoot(QStringLiteral("/r"), Paths::Table::Linux, QStringLiteral("ada"));
    EXPECT_EQ(linux.applicationData("com.quorvex.ZentidyPro"),
              QStringLiteral("/r/home/ada/.local/share/com.quorvex.ZentidyPro"));
    // An empty identifier must not yield the bare support folder, which a caller could mistake for
    // one application's own data.
    EXPECT_EQ(linux.applicationData(QString()), QString());
}

TEST(Paths, VolumeTrashIsTheUsersOwnFolderOnly)
{
    const Paths mac = Paths::forRoot(QStringLiteral("/r"), Paths::Table::MacOS, QStringLiteral("ada"));
    // The trailing slash is dropped before the trash folder is appended, and the number is the
    // user id: "/Volumes/USB A/" with 501 ends in "USB A/.Trashes/501".
    EXPECT_EQ(mac.volumeTrashFolders("/Volumes/USB A/", 501), (QStringList{"/r/Volumes/USB A/.Trashes/501"}));
    const Paths linux = Paths::forRoot(QStringLiteral("/r"), Paths::Table::Linux, QStringLiteral("ada"));
    // Linux has two layouts for a volume's trash, one folder per user or a shared .Trash with a
    // subfolder per user. Both entries end in files and carry the id 1000, so no other user's
    // trash is listed.
    EXPECT_EQ(linux.volumeTrashFolders("/media/ada/USB A", 1000),
              (QStringList{"/r/media/ada/USB A/.Trash-1000/files", "/r/media/ada/USB A/.Trash/1000/files"}));
}

namespace {

// Sets HOME (or unsets it, for nullptr) for the life of the guard.
class HomeVariable
{
public:
    // The old state is captured in the initializers, before the body changes HOME. m_had is needed
    // because qgetenv returns an empty array both for an unset and for an empty variable.
    explicit HomeVariable(const char *value) : m_had(qEnvironmentVariableIsSet("HOME")), m_old(qgetenv("HOME"))
    {
        // Only nullptr unsets HOME; "" sets it to an empty value, which the test below treats as a
        // separate case.
        if (value)
            qputenv("HOME", value);
        else
            qunsetenv("HOME");
    }
    ~HomeVariable()
    {
        if (m_had)
            qputenv("HOME", m_old);
        else
            qunsetenv("HOME");
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

// HOME names the home, as for Qt and every desktop program, so a run with
// HOME elsewhere never scans or cleans the account's real home; the helper's
// rule reads the password database only.
TEST(Paths, CurrentHomeIsHomeWhenSetElseTheAccountsHome)
{
    const passwd *pw = getpwuid(getuid());
    // A fatal assertion, because pw is dereferenced right after it.
    ASSERT_NE(pw, nullptr);
    const QString account = QString::fromLocal8Bit(pw->pw_dir);
    QTemporaryDir dir;
    // These byte arrays must outlive cases, which keeps only the pointers from constData(). The
    // folder is never created, so HOME is expected to count even when it names nothing that
    // exists.
    const QByteArray elsewhere = QFile::encodeName(dir.path() + "/other home");
    const QByteArray withSlash = elsewhere + "/";
    const struct {
        const char *home;
        QString environment;
    } cases[] = {
        {elsewhere.constData(), dir.path() + "/other home"},
        {withSlash.constData(), dir.path() + "/other home"},
        {nullptr, account},
        {"", account},
        {"relative/home", account},
    };
    // An absolute HOME wins, with a trailing slash removed; unset, empty and relative values all
    // fall back to the account's home.
    for (const auto &c : cases) {
        // Scoped to one iteration, so HOME is restored before the next row sets its own value.
        HomeVariable guard(c.home);
        const Paths byEnvironment = Paths::current();
        EXPECT_EQ(byEnvironment.home(), c.environment) << (c.home ? c.home : "(unset)");
        // Naming the Environment source must give the same home as calling current() without an
        // argument.
        EXPECT_EQ(Paths::current(Paths::HomeSource::Environment).home(), c.environment);
        // Expected to be the same in every row, whatever HOME holds.
        EXPECT_EQ(Paths::current(Paths::HomeSource::PasswordDatabase).home(), account);
        EXPECT_EQ(byEnvironment.userName(), QString::fromLocal8Bit(pw->pw_name));
        // The real system has an empty root, so nothing is put in front of its paths.
        EXPECT_EQ(byEnvironment.root(), QString());
    }
}

TEST(Paths, TestOverrideReplacesCurrentUntilCleared)
{
    // No user name is passed here, and the expected home below shows that it then defaults to
    // "tester".
    const Paths fake = Paths::forRoot(QStringLiteral("/tmp/x"), Paths::Table::MacOS);
    Paths::setCurrentForTesting(&fake);
    EXPECT_EQ(Paths::current().home(), QStringLiteral("/tmp/x/Users/tester"));
    // Clears the override while fake is still alive; left in place, it would carry over into later
    // tests in the same process. The check before it is an EXPECT, so a failure there still
    // reaches this line.
    Paths::setCurrentForTesting(nullptr);
    EXPECT_NE(Paths::current().home(), QStringLiteral("/tmp/x/Users/tester"));
}
