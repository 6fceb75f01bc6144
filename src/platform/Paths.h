#pragma once

#include <QString>
#include <QStringList>

// The one table of well-known locations. Each location has its macOS value
// and its Linux value; a location Linux has no equivalent for is "none"
// (an empty text, or an empty list), which callers treat as "not found".
//
// A Paths is built on a root (empty for the real machine) that prefixes
// every system location, and on a home folder; tests build one on a
// temporary folder and may choose either table.
class Paths
{
public:
    enum class Table { MacOS, Linux };
    enum class Location {
        Home,
        Library,
        ApplicationSupport,
        Caches,
        Logs,
        Preferences,
        Trash,
        Pictures,
        Documents,
        Desktop,
        Downloads,
        Applications,
        Volumes,
        // Browser data the privacy engine reads and edits in place.
        ChromeSupport,       // Google Chrome's support folder (Linux: then Chromium's)
        ChromeProfile,       // its "Default" profile (Linux: then Chromium's)
        FirefoxProfiles,     // the folder holding Firefox's profile folders
        Safari,              // Safari's library folder (none on Linux)
        Mail,                // Mail's data folder
        MailPersistenceInfo, // Mail's "PersistenceInfo.plist", naming its data folders
        MobileSyncBackup,    // iOS device backups
        PhotosLibrary,       // the default Photos library
        NTFSMountPoint,      // where the helper mounts an NTFS partition read-write for the NTFS tool
    };

    // Where current() takes the home folder from.
    enum class HomeSource {
        // HOME when it is set to an absolute path, as Qt and every desktop
        // program take it; the password database otherwise.
        Environment,
        // The password database only. The privileged helper takes this: it
        // never takes a home from an environment its caller may have set.
        PasswordDatabase,
    };

    Paths(Table table, QString root, QString home, QString userName);

    // The running account on this machine (Linux table), its home taken as
    // `source` says.
    static Paths current(HomeSource source = HomeSource::Environment);
    // A tree under `root`: home is root + "/Users/<user>" (macOS) or
    // root + "/home/<user>" (Linux).
    static Paths forRoot(const QString &root, Table table, const QString &userName = QStringLiteral("tester"));
    static Table nativeTable();
    // Tests may swap what current() returns for the whole process.
    static void setCurrentForTesting(const Paths *paths);

    Table table() const { return m_table; }
    const QString &root() const { return m_root; }
    const QString &home() const { return m_home; }
    const QString &userName() const { return m_userName; }

    // The first (usually the only) value; empty for none.
    QString path(Location location) const;
    // Every value of a location that has several (Volumes on Linux).
    QStringList paths(Location location) const;

    // The application's own data folder: Application Support followed by the
    // bundle identifier (Linux: ~/.local/share/<identifier>).
    QString applicationData(const QString &bundleIdentifier) const;

    // The user's own trash folders on the volume mounted at `mountPoint` (a
    // machine path, as Volumes gives it): macOS ".Trashes/<uid>"; Linux the
    // "files" folders of the freedesktop trashes ".Trash-<uid>" and
    // ".Trash/<uid>" (whose "info" folders hold the items' descriptions).
    QStringList volumeTrashFolders(const QString &mountPoint, uint uid) const;

private:
    QString xdgUserDir(const char *key, const QString &fallback) const;

    Table m_table;
    QString m_root;
    QString m_home;
    QString m_userName;
};
