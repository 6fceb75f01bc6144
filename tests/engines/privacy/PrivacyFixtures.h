#pragma once

// Small browser profiles built at test time in a temporary home: SQLite
// files with only the tables and columns the engine's statements use, a
// logins.json and a Downloads.plist.

#include "core/FeatureInfo.h"
#include "platform/Paths.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

struct sqlite3;

namespace privacyfixtures {

// A temporary home that Paths::current() reports for the test's lifetime.
class Home
{
public:
    explicit Home(Paths::Table table = Paths::Table::Linux);
    ~Home();
    Home(const Home &) = delete;
    Home &operator=(const Home &) = delete;

    const Paths &paths() const { return m_paths; }
    QString home() const { return m_paths.home(); }
    QString root() const { return m_dir.path(); }
    QString path(Paths::Location location) const { return m_paths.path(location); }

private:
    QTemporaryDir m_dir;
    Paths m_paths;
};

// Creates the database (and its folders) and runs `sql` on it.
void makeDatabase(const QString &path, const QString &sql);
// Runs `sql` on an existing database.
void runSql(const QString &path, const QString &sql);
// The number of rows of a table (with an optional condition); -1 when unreadable.
int countRows(const QString &path, const QString &table, const QString &where = {});

// Holds a database locked (an exclusive transaction on a second connection)
// until destroyed.
class Lock
{
public:
    explicit Lock(const QString &path);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

// Chrome's "Default" profile, in the browser's own table layouts: four
// visits (two of one bookmarked page, one of a page that only a search term
// also names, one of a page nothing else names), two downloads (the first
// one's file exists in the download folder), two search terms, three
// cookies, two logins (one origin holds a comma, one has a note), two form
// entries, a Bookmarks file and a Local Storage folder (a "leveldb" folder
// of 300 bytes and a journal that is not listed).
struct ChromeProfile {
    QString support;
    QString folder;
    QString history;
    QString cookies;
    QString logins;
    QString webData;
    QString localStorage;
    QString bookmarks;
    QString downloadedFile;
};
ChromeProfile makeChromeProfile(const Home &home);

// Firefox's profile "abcd.default-release", in the browser's own table
// layouts: four visits (two of one page, one of a bookmarked page, one of a
// page nothing else names, which has a favicon, an origin, address-bar
// input and metadata), a bookmark keyword, two downloads (annotations
// destinationFileURI and metaData; one file exists) beside a bookmark note,
// three cookies, a search-bar entry and a form entry, logins.json with four
// entries (one without an id, one without a form address) and two
// site-storage folders.
struct FirefoxProfile {
    QString folder;
    QString places;
    QString favicons;
    QString cookies;
    QString formHistory;
    QString logins;
    QString storage;
    QString downloadedFile;
};
FirefoxProfile makeFirefoxProfile(const Home &home);

// Rows in the browsers' layouts for tests that add their own: a finished
// Chrome download of `bytes` whose end follows the file's time; a Chrome
// cookie; a Firefox download (its page and both annotations) ending at
// `endMs` (milliseconds since 1970).
QString chromeHistorySchema();
QString chromeCookiesSchema();
QString chromeDownloadRow(qint64 id, const QString &path, qint64 bytes, qint64 start = 0);
QString chromeCookieRow(qint64 created, const QString &host, const QString &name);
QString firefoxDownloadRows(qint64 placeId, const QString &fileUrl, qint64 bytes, qint64 endMs);
// The end time a browser would record for a file just downloaded.
qint64 firefoxEndOf(const QString &path);

// Safari's library (macOS table): three visits, a Downloads.plist of `entries`
// (written as given) and a tracker database with one origin per file in
// `localStorageFiles` (created inside the LocalStorage folder).
struct SafariLibrary {
    QString folder;
    QString history;
    QString downloads;
    QString tracker;
    QString localStorage;
};
SafariLibrary makeSafariLibrary(const Home &home, const QVariantList &downloadEntries = {},
                                const QStringList &localStorageFiles = {});

// The group of a kind title in a browser category, as the listing left it (its items may not be made yet).
DetailInfoRef listedGroup(const CategoryInfo &category, const QString &title);
// The same with its items made, as a list opening the group makes them.
DetailInfoRef group(const CategoryInfo &category, const QString &title);
// Checks the items at `positions` of a group (all of them: the whole group)
// and sets the group's and the category's marks as the check boxes would.
void check(CategoryInfo &category, const QString &title, const QList<qint64> &positions);
void checkWhole(CategoryInfo &category, const QString &title);
QStringList titles(const DetailInfoRef &group);

// An erase's report (bytes, traces) beside the bytes that left the home on
// its disk meanwhile, measured as `du` does: the report's bytes must be these.
struct MeasuredErase {
    std::pair<qint64, int> reported;
    qint64 leftDisk = 0;
};
MeasuredErase measureErase(const Home &home, const std::function<std::pair<qint64, int>()> &erase);

// Chrome's and Firefox's microsecond times for a date.
qint64 chromeTime(const QDateTime &date);
qint64 firefoxTime(const QDateTime &date);

} // namespace privacyfixtures
