#include "PrivacyFixtures.h"

#include "core/Modules.h"
#include "core/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

namespace privacyfixtures {

Home::Home(Paths::Table table) : m_paths(Paths::forRoot(m_dir.path(), table))
{
    QDir().mkpath(m_paths.home());
    Paths::setCurrentForTesting(&m_paths);
}

Home::~Home()
{
    Paths::setCurrentForTesting(nullptr);
}

void runSql(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path.toStdString();
    char *error = nullptr;
    // One transaction without waiting for the disk: fixtures need no durability.
    const QString batch = QStringLiteral("pragma synchronous = off; begin; ") + sql + QStringLiteral(" commit;");
    const int rc = sqlite3_exec(db, batch.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

void makeDatabase(const QString &path, const QString &sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    runSql(path, sql);
}

int countRows(const QString &path, const QString &table, const QString &where)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    const QString sql = QStringLiteral("select count(*) from ") + table
                        + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
    sqlite3_stmt *stmt = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

Lock::Lock(const QString &path)
{
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
}

Lock::~Lock()
{
    sqlite3_exec(m_db, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

DetailInfoRef group(const CategoryInfo &category, const QString &title)
{
    for (const DetailInfoRef &g : category.details)
        if (g->title == title)
            return g;
    ADD_FAILURE() << "no group " << title.toStdString();
    return DetailInfo::make({.state = 0, .findex = 0, .title = {}, .size = 0, .description = {}, .childrenInfos = {}});
}

void check(CategoryInfo &category, const QString &title, const QList<qint64> &positions)
{
    const DetailInfoRef g = group(category, title);
    for (qint64 i : positions)
        g->children.at(i)->state = 1;
    g->state = Modules::calculateParentState(g->children);
    category.state = Modules::calculateParentState(category.details);
}

void checkWhole(CategoryInfo &category, const QString &title)
{
    const DetailInfoRef g = group(category, title);
    for (const DetailInfoRef &c : g->children)
        c->state = 1;
    g->state = 1;
    category.state = Modules::calculateParentState(category.details);
}

QStringList titles(const DetailInfoRef &group)
{
    QStringList list;
    for (const DetailInfoRef &c : group->children)
        list.append(c->title);
    return list;
}

qint64 chromeTime(const QDateTime &date)
{
    return (date.toSecsSinceEpoch() + 11644473600LL) * 1000000LL;
}

qint64 firefoxTime(const QDateTime &date)
{
    return date.toSecsSinceEpoch() * 1000000LL;
}

ChromeProfile makeChromeProfile(const Home &home)
{
    ChromeProfile p;
    p.folder = home.path(Paths::Location::ChromeProfile);
    p.history = p.folder + "/History";
    p.cookies = p.folder + "/Cookies"; // the browser's own spelling on a case-sensitive disk
    p.logins = p.folder + "/Login Data";
    p.webData = p.folder + "/Web Data";
    p.localStorage = p.folder + "/Local Storage";
    p.downloadedFile = home.home() + "/Downloads/report.pdf";
    testsupport::writeFile(p.downloadedFile, QByteArray(1234, 'r'));

    const QDateTime day(QDate(2023, 5, 1), QTime(12, 0), QTimeZone::utc());
    makeDatabase(p.history, QStringLiteral(
        "create table urls(id integer primary key, url text, title text);"
        "create table visits(id integer primary key, url integer, visit_time integer);"
        "create table downloads(id integer primary key, target_path text, start_time integer);"
        "create table keyword_search_terms(keyword_id integer, url_id integer, term text);"
        "insert into urls values(1, 'https://example.com/a', 'Example A'), (2, 'https://example.org/b c', ''),"
        "  (3, 'https://search.test/?q=cats', 'cats - Search');"
        "insert into visits values(10, 1, %1), (11, 1, %2), (12, 2, %3);"
        "insert into downloads values(1, '%4', %5), (2, '/nowhere/gone.zip', %6);"
        "insert into keyword_search_terms values(7, 3, 'cats'), (7, 2, 'dogs');")
        .arg(chromeTime(day)).arg(chromeTime(day.addSecs(60))).arg(chromeTime(day.addSecs(120)))
        .arg(p.downloadedFile).arg(chromeTime(day.addDays(1))).arg(chromeTime(day.addDays(2))));
    makeDatabase(p.cookies, QStringLiteral(
        "create table cookies(creation_utc integer, host_key text, name text);"
        "insert into cookies values(%1, '.a.test', 'x'), (%2, '.b.test', 'y'), (%3, '.c.test', 'z');")
        .arg(chromeTime(day)).arg(chromeTime(day.addSecs(1))).arg(chromeTime(day.addSecs(2))));
    makeDatabase(p.logins, QStringLiteral(
        "create table logins(origin_url text, signon_realm text, username_value text, date_created integer);"
        "insert into logins values('https://a.test/login,old', 'https://a.test/', 'ann', %1),"
        "  ('https://a.test/login', 'https://a.test/', 'ann', %1);")
        .arg(chromeTime(day)));
    makeDatabase(p.webData, QStringLiteral(
        "create table autofill(name text, value text, date_created integer);"
        "insert into autofill values('email', 'ann@a.test', %1), ('city', 'Paris, France', %1);")
        .arg(day.toSecsSinceEpoch() + 11644473600LL));
    testsupport::writeFile(p.localStorage + "/leveldb/000003.log", QByteArray(200, 'l'));
    testsupport::writeFile(p.localStorage + "/leveldb/CURRENT", QByteArray(100, 'c'));
    testsupport::writeFile(p.localStorage + "/https_a.test_0.localstorage", QByteArray(50, 's'));
    testsupport::writeFile(p.localStorage + "/https_a.test_0.localstorage-journal", QByteArray(10, 'j'));
    return p;
}

FirefoxProfile makeFirefoxProfile(const Home &home)
{
    FirefoxProfile p;
    const QString profiles = home.path(Paths::Location::FirefoxProfiles);
    testsupport::writeFile(profiles + "/profiles.ini", "[General]\n");
    QDir().mkpath(profiles + "/Crash Reports");
    p.folder = profiles + "/abcd.default-release";
    p.places = p.folder + "/places.sqlite";
    p.cookies = p.folder + "/cookies.sqlite";
    p.formHistory = p.folder + "/formhistory.sqlite";
    p.logins = p.folder + "/logins.json";
    p.storage = p.folder + "/storage/default";
    p.downloadedFile = home.home() + "/Downloads/my file.tar";
    testsupport::writeFile(p.downloadedFile, QByteArray(4321, 't'));

    const QDateTime day(QDate(2024, 2, 29), QTime(8, 30), QTimeZone::utc());
    makeDatabase(p.places, QStringLiteral(
        "create table moz_places(id integer primary key, url text, title text, last_visit_date integer);"
        "create table moz_historyvisits(id integer primary key, place_id integer, visit_date integer);"
        "create table moz_anno_attributes(id integer primary key, name text);"
        "create table moz_annos(id integer primary key, place_id integer, anno_attribute_id integer,"
        "  content text, dateAdded integer);"
        "create table moz_keywords(id integer primary key, keyword text, place_id integer);"
        "insert into moz_places values(1, 'https://mozilla.test/', 'Mozilla', %1),"
        "  (2, 'https://find.test/?q=%s', '', %2);"
        "insert into moz_historyvisits values(100, 1, %1), (101, 1, %2);"
        "insert into moz_anno_attributes values(1, 'downloads/destinationFileURI'), (2, 'bookmarkProperties/description');"
        "insert into moz_annos values(5, 1, 1, '%3', %1), (6, 1, 1, 'file:///nowhere/old.iso', %2),"
        "  (7, 1, 2, 'my bookmark note', %2);"
        "insert into moz_keywords values(9, 'find', 2);")
        .arg(firefoxTime(day)).arg(firefoxTime(day.addSecs(30)))
        .arg(QUrl::fromLocalFile(p.downloadedFile).toString(QUrl::FullyEncoded)));
    makeDatabase(p.cookies, QStringLiteral(
        "create table moz_cookies(id integer primary key, baseDomain text, creationTime integer);"
        "insert into moz_cookies values(1, 'a.test', %1), (2, 'b.test', %1), (3, 'c.test', %1);")
        .arg(firefoxTime(day)));
    makeDatabase(p.formHistory, QStringLiteral(
        "create table moz_formhistory(id integer primary key, fieldname text, value text, firstUsed integer);"
        "insert into moz_formhistory values(4, 'searchbar-history', 'weather', %1);")
        .arg(firefoxTime(day)));
    testsupport::writeFile(p.logins, R"({"nextId":4,"logins":[)"
                                     R"({"id":1,"formSubmitURL":"https://one.test","timeCreated":1700000000000},)"
                                     R"({"formSubmitURL":"https://noid.test","timeCreated":1700000000000},)"
                                     R"({"id":3,"formSubmitURL":"https://three.test","timeCreated":1700000001000}],)"
                                     R"("version":3})");
    QFile::setPermissions(p.logins, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    testsupport::writeFile(p.storage + "/https+++one.test/ls/data.sqlite", QByteArray(700, 'd'));
    testsupport::writeFile(p.storage + "/https+++two.test/ls/data.sqlite", QByteArray(70, 'd'));
    return p;
}

SafariLibrary makeSafariLibrary(const Home &home, const QVariantList &downloadEntries,
                                const QStringList &localStorageFiles)
{
    SafariLibrary s;
    s.folder = home.path(Paths::Location::Safari);
    s.history = s.folder + "/History.db";
    s.downloads = s.folder + "/Downloads.plist";
    s.localStorage = s.folder + "/LocalStorage";
    s.tracker = s.localStorage + "/StorageTracker.db";
    // Seconds since 2001-01-01: 0, one day, and one more visit of the first page.
    makeDatabase(s.history, QStringLiteral(
        "create table history_items(id integer primary key, url text);"
        "create table history_visits(id integer primary key, history_item integer, visit_time real, title text);"
        "insert into history_items values(1, 'https://apple.test/'), (2, 'https://b.test/');"
        "insert into history_visits values(21, 1, 0, 'Apple'), (22, 2, 86400, null), (23, 1, 172800, 'Apple');"));
    QString origins = QStringLiteral("create table origins(origin text, path text);");
    for (const QString &name : localStorageFiles) {
        const QString path = name.startsWith('/') ? name : s.localStorage + "/" + name;
        if (!name.startsWith('/'))
            testsupport::writeFile(path, QByteArray(64, 'w'));
        origins += QStringLiteral("insert into origins values('%1', '%2');").arg(QFileInfo(path).fileName(), path);
    }
    makeDatabase(s.tracker, origins);
    QVariantMap plist;
    plist.insert("DownloadHistory", downloadEntries);
    plist.insert("DownloadHistoryVersion", qint64(4));
    EXPECT_TRUE(PropertyList::writeFile(s.downloads, plist));
    return s;
}

} // namespace privacyfixtures
