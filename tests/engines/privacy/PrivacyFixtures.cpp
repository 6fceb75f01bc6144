/*
 * Builds browser profiles with known contents in a test's own home folder and offers the helpers
 * that check, lock, measure and inspect them. A Home has to exist first, because it makes its
 * paths the current ones and the profile makers ask it where to write. Each maker puts plain files
 * in place, then passes a schema with its rows to makeDatabase, which creates the file and lets
 * runSql fill it, and returns the paths for the test to use. The files of finished downloads are
 * written before the rows about them, since those rows take their end time from the file.
 */
#include "PrivacyFixtures.h"

#include "core/Modules.h"
#include "core/PropertyList.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

namespace privacyfixtures {

// m_paths is computed from m_dir, so m_dir has to be declared before it in the class. The
// constructor passes on the address of a member, which ties the current paths to this object's
// lifetime. The home folder itself is created here because the profile makers and the engine
// expect to find it.
Home::Home(Paths::Table table) : m_paths(Paths::forRoot(m_dir.path(), table))
{
    QDir().mkpath(m_paths.home());
    Paths::setCurrentForTesting(&m_paths);
}

// The body runs before the members are destroyed, so the current paths are reset while m_paths is
// still alive. They are reset to null and not to an earlier value, so two Homes must not overlap
// in one test.
Home::~Home()
{
    Paths::setCurrentForTesting(nullptr);
}

// Opens without the create flag, so a mistyped path fails the test instead of leaving a new empty
// database behind. The statements in sql must end with a semicolon, because commit is appended
// after just a space. ASSERT_EQ leaves only this function: the calling test goes on with the
// failure recorded.
void runSql(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path.toStdString();
    char *error = nullptr;
    // One transaction without waiting for the disk: fixtures need no durability.
    const QString batch = QStringLiteral("pragma synchronous = off; begin; ") + sql + QStringLiteral(" commit;");
    const int rc = sqlite3_exec(db, batch.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed, and the connection is closed before
    // the assertion, which would return early and leave it open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Meant for a path that doesn't exist yet: an existing database is kept as it is, and the create
// table statements would then fail on tables already there.
void makeDatabase(const QString &path, const QString &sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    // This connection serves only to create the file, since runSql opens without the create flag
    // and needs it to be there.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    runSql(path, sql);
}

// Returns -1 when the file can't be opened or the query fails, for example on a missing or locked
// database, so an error can't pass for an empty table, which gives 0.
int countRows(const QString &path, const QString &table, const QString &where)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return -1;
    }
    // Both texts go into the statement as they are, so where is an SQL condition: "id = 101" on
    // moz_historyvisits gives "select count(*) from moz_historyvisits where id = 101". An empty
    // one counts the whole table.
    const QString sql = QStringLiteral("select count(*) from ") + table
        + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
    sqlite3_stmt *stmt = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    // Has to come before the close, which refuses to close a connection with an open statement.
    // Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Keeps a second connection inside an exclusive transaction for as long as the object lives, as a
// running browser might. The database has to exist already.
Lock::Lock(const QString &path)
{
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Exclusive takes the lock at once; a plain begin would wait for the first read or write and
    // block nobody until then.
    EXPECT_EQ(sqlite3_exec(m_db, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
}

Lock::~Lock()
{
    // Nothing was written in the transaction, so the rollback just gives up the lock and leaves
    // the rows as they were.
    sqlite3_exec(m_db, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

// Finds a group without making its items, which checkWhole relies on. Titles are compared exactly
// and the first match wins.
DetailInfoRef listedGroup(const CategoryInfo &category, const QString &title)
{
    for (const DetailInfoRef &g : category.details)
        if (g->title == title)
            return g;
    ADD_FAILURE() << "no group " << title.toStdString();
    // An empty group stands in for the one not found, so callers can go on without a null check;
    // the test has already been marked as failed.
    return DetailInfo::make({.state = 0, .findex = 0, .title = {}, .size = 0, .description = {}, .childrenInfos = {}});
}

// Like listedGroup, but also has the group make its items, so a test can look at children right
// away. The result is the category's own group and not a copy, so a state set through it counts in
// the erase.
DetailInfoRef group(const CategoryInfo &category, const QString &title)
{
    const DetailInfoRef g = listedGroup(category, title);
    g->madeChildren();
    return g;
}

// Checks single items by their place in the list as it stands now, so positions shift after an
// erase. Items checked earlier stay checked. A position past the end is an error in the test and
// isn't caught here.
void check(CategoryInfo &category, const QString &title, const QList<qint64> &positions)
{
    const DetailInfoRef g = group(category, title);
    for (qint64 i : positions)
        g->children.at(i)->state = 1;
    // States are worked out from the bottom up: the group's from its items, then the category's
    // from its groups. The reverse order would give the category an outdated value, and an erase
    // skips a category whose state is 0.
    g->state = Modules::calculateParentState(g->children);
    category.state = Modules::calculateParentState(category.details);
}

void checkWhole(CategoryInfo &category, const QString &title)
{
    // As the group's own box does: items not made yet take its mark when they are.
    const DetailInfoRef g = listedGroup(category, title);
    // Items that exist already don't pick up the group's mark by themselves, so they are set one
    // by one.
    for (const DetailInfoRef &c : g->children)
        c->state = 1;
    g->state = 1;
    category.state = Modules::calculateParentState(category.details);
}

// Keeps the order of the list, so comparing the result also checks the sorting. It doesn't make
// items, so the argument should come from group() and not from listedGroup().
QStringList titles(const DetailInfoRef &group)
{
    QStringList list;
    for (const DetailInfoRef &c : group->children)
        list.append(c->title);
    return list;
}

// Microseconds counted from 1601 instead of 1970; the constant is the number of seconds between
// the two. 2023-05-01 12:00 UTC is 1682942400 in Unix seconds, plus 11644473600 makes 13327416000,
// and the result is 13327416000000000. Fractions of a second are dropped.
qint64 chromeTime(const QDateTime &date)
{
    return (date.toSecsSinceEpoch() + 11644473600LL) * 1000000LL;
}

// Puts the erase's own report beside what the disk shows, so a test can demand that they agree.
// The whole root is measured, downloads included, so nothing else may write there meanwhile.
// leftDisk is positive when the folder shrank.
MeasuredErase measureErase(const Home &home, const std::function<std::pair<qint64, int>()> &erase)
{
    const qint64 before = testsupport::usedBytes(home.root());
    MeasuredErase measured;
    measured.reported = erase();
    measured.leftDisk = before - testsupport::usedBytes(home.root());
    return measured;
}

// Microseconds since 1970, with fractions of a second dropped: 2024-02-29 08:30 UTC is 1709195400
// seconds and gives 1709195400000000.
qint64 firefoxTime(const QDateTime &date)
{
    return date.toSecsSinceEpoch() * 1000000LL;
}

namespace {

// The tables as the browsers create them (only those the engine reads or
// must keep intact), so that a statement that names a wrong column or
// forgets a table fails here as it would on a real profile.
const char *const kChromeHistorySchema =
    "create table meta(key longvarchar not null unique primary key, value longvarchar);"
    "create table urls(id integer primary key autoincrement, url longvarchar, title longvarchar,"
    "  visit_count integer default 0 not null, typed_count integer default 0 not null,"
    "  last_visit_time integer not null, hidden integer default 0 not null);"
    "create table visits(id integer primary key autoincrement, url integer not null, visit_time integer not null,"
    "  from_visit integer, external_referrer_url text, transition integer default 0 not null, segment_id integer,"
    "  visit_duration integer default 0 not null, incremented_omnibox_typed_score boolean default false not null,"
    "  opener_visit integer, originator_cache_guid text, originator_visit_id integer,"
    "  originator_from_visit integer, originator_opener_visit integer,"
    "  is_known_to_sync boolean default false not null, consider_for_ntp_most_visited boolean default false not null,"
    "  visited_link_id integer default 0 not null, app_id text);"
    "create index visits_url_index on visits (url);"
    "create index visits_time_index on visits (visit_time);"
    "create table visit_source(id integer primary key, source integer not null);"
    "create table keyword_search_terms (keyword_id integer not null, url_id integer not null,"
    "  term longvarchar not null, normalized_term longvarchar not null);"
    "create table downloads (id integer primary key, guid varchar not null, current_path longvarchar not null,"
    "  target_path longvarchar not null, start_time integer not null, received_bytes integer not null,"
    "  total_bytes integer not null, state integer not null, danger_type integer not null,"
    "  interrupt_reason integer not null, hash blob not null, end_time integer not null, opened integer not null,"
    "  last_access_time integer not null, transient integer not null, referrer varchar not null,"
    "  site_url varchar not null, embedder_download_data varchar not null, tab_url varchar not null,"
    "  tab_referrer_url varchar not null, http_method varchar not null, by_ext_id varchar not null,"
    "  by_ext_name varchar not null, by_web_app_id varchar not null, etag varchar not null,"
    "  last_modified varchar not null, mime_type varchar(255) not null, original_mime_type varchar(255) not null);"
    "create table downloads_url_chains (id integer not null, chain_index integer not null,"
    "  url longvarchar not null, primary key (id, chain_index));"
    "create table segments (id integer primary key, name varchar, url_id integer non null);"
    "create table segment_usage (id integer primary key, segment_id integer not null, time_slot integer not null,"
    "  visit_count integer default 0 not null);";

// There is no id column, so a row is known by its creation time or by the columns of the unique
// index. chromeCookie fills all 20 columns by position; adding or moving one here means changing
// it there too.
const char *const kChromeCookiesSchema =
    "create table meta(key longvarchar not null unique primary key, value longvarchar);"
    "create table cookies(creation_utc integer not null, host_key text not null, top_frame_site_key text not null,"
    "  name text not null, value text not null, encrypted_value blob not null, path text not null,"
    "  expires_utc integer not null, is_secure integer not null, is_httponly integer not null,"
    "  last_access_utc integer not null, has_expires integer not null, is_persistent integer not null,"
    "  priority integer not null, samesite integer not null, source_scheme integer not null,"
    "  source_port integer not null, last_update_utc integer not null, source_type integer not null,"
    "  has_cross_site_ancestor integer not null);"
    "create unique index cookies_unique_index on cookies(host_key, top_frame_site_key, has_cross_site_ancestor,"
    "  name, path, source_scheme, source_port);";

// A note belongs to a login through parent_id. By default SQLite ignores foreign keys unless the
// connection turns them on, so the cascade removes notes only on a connection that did.
const char *const kChromeLoginsSchema =
    "create table logins (origin_url varchar not null, action_url varchar, username_element varchar,"
    "  username_value varchar, password_element varchar, password_value blob, submit_element varchar,"
    "  signon_realm varchar not null, date_created integer not null, blacklisted_by_user integer not null,"
    "  scheme integer not null, password_type integer, times_used integer, form_data blob,"
    "  display_name varchar, icon_url varchar, federation_url varchar, skip_zero_click integer,"
    "  generation_upload_status integer, possible_username_pairs blob, id integer primary key autoincrement,"
    "  date_last_used integer not null default 0, moving_blocked_for blob,"
    "  date_password_modified integer not null default 0,"
    "  unique (origin_url, username_element, username_value, password_element, signon_realm));"
    "create table password_notes (id integer primary key autoincrement, parent_id integer not null"
    "  references logins on update cascade on delete cascade deferrable initially deferred,"
    "  key varchar not null, value blob, date_created integer, confidential integer,"
    "  unique (parent_id, key));";

// Without an id column the pair of name and value identifies an entry, so the same value may
// appear under two names.
const char *const kChromeWebDataSchema =
    "create table autofill (name varchar, value varchar, value_lower varchar, date_created integer default 0,"
    "  date_last_used integer default 0, count integer default 1, primary key (name, value));";

// Visits, typed input and annotations refer to a page by place_id with no foreign key, so deleting
// a page leaves them behind unless they are deleted too; only moz_places_metadata cascades. The
// unique index on moz_annos allows one annotation of a kind per page, so every download made here
// needs a page of its own.
const char *const kFirefoxPlacesSchema =
    "create table moz_origins ( id integer primary key, prefix text not null, host text not null,"
    "  frecency integer not null, recalc_frecency integer not null default 0, alt_frecency integer,"
    "  recalc_alt_frecency integer not null default 0, unique (prefix, host) );"
    "create table moz_places (   id integer primary key, url longvarchar, title longvarchar, rev_host longvarchar,"
    "  visit_count integer default 0, hidden integer default 0 not null, typed integer default 0 not null,"
    "  frecency integer default -1 not null, last_visit_date integer , guid text,"
    "  foreign_count integer default 0 not null, url_hash integer default 0 not null , description text,"
    "  preview_image_url text, site_name text, origin_id integer references moz_origins(id),"
    "  recalc_frecency integer not null default 0, alt_frecency integer,"
    "  recalc_alt_frecency integer not null default 0);"
    "create table moz_historyvisits (  id integer primary key, from_visit integer, place_id integer,"
    "  visit_date integer, visit_type integer, session integer, source integer default 0 not null,"
    "  triggeringPlaceId integer);"
    "create table moz_inputhistory (  place_id integer not null, input longvarchar not null, use_count integer,"
    "  primary key (place_id, input));"
    "create table moz_bookmarks (  id integer primary key, type integer, fk integer default null, parent integer,"
    "  position integer, title longvarchar, keyword_id integer, folder_type text, dateAdded integer,"
    "  lastModified integer, guid text, syncStatus integer not null default 0,"
    "  syncChangeCounter integer not null default 1);"
    "create table moz_keywords (  id integer primary key autoincrement, keyword text unique, place_id integer,"
    "  post_data text);"
    "create table moz_anno_attributes (  id integer primary key, name varchar(32) unique not null);"
    "create table moz_annos (  id integer primary key, place_id integer not null, anno_attribute_id integer,"
    "  content longvarchar, flags integer default 0, expiration integer default 0, type integer default 0,"
    "  dateAdded integer default 0, lastModified integer default 0);"
    "create unique index moz_annos_placeattributeindex on moz_annos (place_id, anno_attribute_id);"
    "create table moz_meta (key text primary key, value not null) without rowid;"
    "create table moz_places_metadata (id integer primary key, place_id integer not null,"
    "  referrer_place_id integer, created_at integer not null default 0, updated_at integer not null default 0,"
    "  total_view_time integer not null default 0, typing_time integer not null default 0,"
    "  key_presses integer not null default 0, scrolling_time integer not null default 0,"
    "  scrolling_distance integer not null default 0, document_type integer not null default 0,"
    "  search_query_id integer, foreign key (place_id) references moz_places(id) on delete cascade,"
    "  foreign key (referrer_place_id) references moz_places(id) on delete cascade,"
    "  check(place_id != referrer_place_id));";

// This is a separate file from the places database, so no foreign key can join the two and a page
// is matched by its address. The cascades cover only the links between icons and pages: an icon
// whose last page goes stays until it is deleted itself.
const char *const kFirefoxFaviconsSchema =
    "create table moz_icons ( id integer primary key, icon_url text not null, fixed_icon_url_hash integer not null,"
    "  width integer not null default 0, root integer not null default 0, color integer,"
    "  expire_ms integer not null default 0, data blob, flags integer not null default 0);"
    "create table moz_pages_w_icons ( id integer primary key, page_url text not null,"
    "  page_url_hash integer not null );"
    "create table moz_icons_to_pages ( page_id integer not null, icon_id integer not null,"
    "  expire_ms integer not null default 0, primary key (page_id, icon_id),"
    "  foreign key (page_id) references moz_pages_w_icons on delete cascade,"
    "  foreign key (icon_id) references moz_icons on delete cascade ) without rowid;";

// Cookies do have an id here. The constraint still forbids two with the same name, host, path and
// origin attributes, so new fixture rows must differ in one of them.
const char *const kFirefoxCookiesSchema =
    "create table moz_cookies (id integer primary key, originAttributes text not null default '', name text,"
    "  value text, host text, path text, expiry integer, lastAccessed integer, creationTime integer,"
    "  isSecure integer, isHttpOnly integer, inBrowserElement integer default 0, sameSite integer default 0,"
    "  rawSameSite integer default 0, schemeMap integer default 0, isPartitionedAttributeSet integer default 0,"
    "  constraint moz_uniqueid unique (name, host, path, originAttributes));";

// moz_history_to_sources ties an entry to where it came from. Its cascade works only with foreign
// keys turned on; without them, deleting an entry leaves its link row behind.
const char *const kFirefoxFormHistorySchema =
    "create table moz_formhistory (id integer primary key, fieldname text not null, value text not null,"
    "  timesUsed integer, firstUsed integer, lastUsed integer, guid text);"
    "create table moz_deleted_formhistory (id integer primary key, timeDeleted integer, guid text);"
    "create table moz_sources (id integer primary key, source text not null);"
    "create table moz_history_to_sources (history_id integer, source_id integer,"
    "  primary key (history_id, source_id),"
    "  foreign key (history_id) references moz_formhistory(id) on delete cascade,"
    "  foreign key (source_id) references moz_sources(id) on delete cascade) without rowid;";

// The file must have been written already. The added second also makes up for the dropped
// fraction: a file written at 10.7 seconds is cut to 10 and gives 11, which is later than the
// write and not before it.
qint64 fileEndTime(const QString &path)
{
    // A browser stamps a download's end just after its last write.
    return QFileInfo(path).lastModified().toSecsSinceEpoch() + 1;
}

// Fills the 28 columns of downloads by position. The path serves as both current and target path,
// and the size as both received and total bytes, as for a finished download. The chain row shares
// the id, so erasing a download completely means clearing two tables. Both times must already be
// in chromeTime's unit, and a single quote in the path would end the SQL string early.
QString chromeDownload(qint64 id, const QString &path, qint64 bytes, qint64 start, qint64 end)
{
    return QStringLiteral(
               "insert into downloads values(%1, 'guid-%1', '%2', '%2', %3, %4, %4, 1, 0, 0, x'', %5, 0, 0, 0, '',"
               " 'https://dl.test/', '', '', '', 'GET', '', '', '', '', '', 'application/octet-stream',"
               " 'application/octet-stream');"
               "insert into downloads_url_chains values(%1, 0, 'https://dl.test/file%1');")
        .arg(QString::number(id), path, QString::number(start), QString::number(bytes), QString::number(end));
}

// The one time given is used three times, as creation, last access and last update. Cookies that
// should be told apart by creation time need different values.
QString chromeCookie(qint64 created, const QString &host, const QString &name)
{
    return QStringLiteral("insert into cookies values(%1, '%2', '', '%3', 'v', x'', '/', 0, 1, 0, %1, 0, 1, 1, 0,"
                          " 2, 443, %1, 0, 0);")
        .arg(QString::number(created), host, name);
}

} // namespace

// Lets tests build a database of their own with the same tables; the constants themselves are
// visible only in this source file.
QString chromeHistorySchema()
{
    return QString::fromLatin1(kChromeHistorySchema);
}
QString chromeCookiesSchema()
{
    return QString::fromLatin1(kChromeCookiesSchema);
}

// For a download whose file is on disk: the end time is taken from that file, so it must be
// written before this call and not touched afterwards. The start is expected in chromeTime's unit,
// while the end is converted here.
QString chromeDownloadRow(qint64 id, const QString &path, qint64 bytes, qint64 start)
{
    return chromeDownload(id, path, bytes, start, chromeTime(QDateTime::fromSecsSinceEpoch(fileEndTime(path))));
}

QString chromeCookieRow(qint64 created, const QString &host, const QString &name)
{
    return chromeCookie(created, host, name);
}

// One download is a page with two annotations: attribute 1 holds the file's address and attribute
// 3 the JSON with end time and size. The rows of moz_anno_attributes must use the same numbers.
// placeId must be new, as it becomes the page's id. The end is given in milliseconds, as the JSON
// stores it, and multiplied by 1000 for the microseconds of dateAdded. All values go in with one
// arg call, which doesn't scan inserted text again, so a %20 in an encoded address survives.
QString firefoxDownloadRows(qint64 placeId, const QString &fileUrl, qint64 bytes, qint64 endMs)
{
    return QStringLiteral(
               "insert into moz_places(id, url, title, rev_host, guid, url_hash) values(%1, 'https://dl.test/%1',"
               " '', 'tset.ld.', 'dl%1', %1);"
               "insert into moz_annos(place_id, anno_attribute_id, content, flags, expiration, type, dateAdded,"
               " lastModified) values(%1, 1, '%2', 0, 4, 3, %3, %3),"
               " (%1, 3, '{\"state\":1,\"endTime\":%4,\"fileSize\":%5}', 0, 4, 3, %3, %3);")
        .arg(QString::number(placeId), fileUrl, QString::number(endMs * 1000), QString::number(endMs),
             QString::number(bytes));
}

// Milliseconds, the unit that firefoxDownloadRows takes for its end. The file has to exist.
qint64 firefoxEndOf(const QString &path)
{
    return fileEndTime(path) * 1000;
}

// Writes a complete profile and returns its paths. Contents are fixed apart from the end time of
// the first download, which follows the file just written, so tests can name rows by id and count
// on sizes.
ChromeProfile makeChromeProfile(const Home &home)
{
    ChromeProfile p;
    p.support = home.path(Paths::Location::ChromeSupport);
    p.folder = home.path(Paths::Location::ChromeProfile);
    p.history = p.folder + "/History";
    p.cookies = p.folder + "/Cookies"; // the browser's own spelling on a case-sensitive disk
    p.logins = p.folder + "/Login Data";
    p.webData = p.folder + "/Web Data";
    p.localStorage = p.folder + "/Local Storage";
    p.bookmarks = p.folder + "/Bookmarks";
    p.downloadedFile = home.path(Paths::Location::Downloads) + "/report.pdf";
    // Comes before the history database, because the row of download 1 reads this file's
    // modification time; its 1234 bytes match the size stored there.
    testsupport::writeFile(p.downloadedFile, QByteArray(1234, 'r'));

    // Base time of the fixture. In the history rows %1 to %4 stand for this moment and for 60, 120
    // and 180 seconds later. Page 1 has visits 10 and 11 at %1 and %2, so its count is 2 and its
    // last visit %2. Page 3 has a search term but no visit, hence the zeros. Download 2 names a
    // file that isn't created.
    const QDateTime day(QDate(2023, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Pages: 1 bookmarked, 2 searched for, 3 only a search result, 4 only visited.
    makeDatabase(
        p.history,
        QString::fromLatin1(kChromeHistorySchema)
            + QStringLiteral("insert into urls values(1, 'https://example.com/a', 'Example A', 2, 1, %2, 0),"
                             "  (2, 'https://example.org/b c', '', 1, 0, %3, 0),"
                             "  (3, 'https://search.test/?q=cats', 'cats - Search', 0, 0, 0, 0),"
                             "  (4, 'https://gone.test/', 'Gone', 1, 0, %4, 0);"
                             "insert into visits(id, url, visit_time, transition) values(10, 1, %1, 1), (11, 1, %2, "
                             "1), (12, 2, %3, 1),"
                             "  (13, 4, %4, 1);"
                             "insert into visit_source values(13, 0);"
                             "insert into segments values(1, 'http://gone.test/', 4);"
                             "insert into segment_usage values(1, 1, %4, 1);"
                             "insert into keyword_search_terms values(7, 3, 'cats', 'cats'), (7, 2, 'dogs', 'dogs');")
                  .arg(chromeTime(day))
                  .arg(chromeTime(day.addSecs(60)))
                  .arg(chromeTime(day.addSecs(120)))
                  .arg(chromeTime(day.addSecs(180)))
            + chromeDownload(1, p.downloadedFile, 1234, chromeTime(day.addDays(1)),
                             chromeTime(QDateTime::fromSecsSinceEpoch(fileEndTime(p.downloadedFile))))
            + chromeDownload(2, "/nowhere/gone.zip", 99, chromeTime(day.addDays(2)), chromeTime(day.addDays(2))));
    // Created one second apart, so each cookie can be found by its creation time alone.
    makeDatabase(p.cookies,
                 QString::fromLatin1(kChromeCookiesSchema) + chromeCookie(chromeTime(day), ".a.test", "x")
                     + chromeCookie(chromeTime(day.addSecs(1)), ".b.test", "y")
                     + chromeCookie(chromeTime(day.addSecs(2)), ".c.test", "z"));
    // The two logins agree in user, field names and realm and differ in origin_url, which is
    // enough for the unique constraint; matching by site or user would hit both. Only login 1 has
    // a note, so erasing it should leave password_notes empty, while erasing login 2 should not
    // touch the note.
    makeDatabase(
        p.logins,
        QString::fromLatin1(kChromeLoginsSchema)
            + QStringLiteral(
                  "insert into logins(id, origin_url, username_element, username_value, password_element, signon_realm,"
                  "  date_created, blacklisted_by_user, scheme) values"
                  "  (1, 'https://a.test/login,old', 'user', 'ann', 'pass', 'https://a.test/', %1, 0, 0),"
                  "  (2, 'https://a.test/login', 'user', 'ann', 'pass', 'https://a.test/', %1, 0, 0);"
                  "insert into password_notes(parent_id, key, value) values(1, 'note', x'00');")
                  .arg(chromeTime(day)));
    // This table counts in whole seconds, so the offset to 1601 is added without the factor of a
    // million that chromeTime applies: the value is 13327416000. One of the values contains a
    // comma, so splitting a joined row at commas would cut it in two.
    makeDatabase(p.webData,
                 QString::fromLatin1(kChromeWebDataSchema)
                     + QStringLiteral("insert into autofill(name, value, value_lower, date_created) values('email', "
                                      "'ann@a.test', 'ann@a.test', %1),"
                                      "  ('city', 'Paris, France', 'paris, france', %1);")
                           .arg(day.toSecsSinceEpoch() + 11644473600LL));
    // The pieces are joined into one JSON text. The address of the bookmark is exactly that of
    // page 1 in the history, which is what makes that page a bookmarked one; change one and the
    // other has to follow.
    testsupport::writeFile(p.bookmarks,
                           R"({"checksum":"0","roots":{"bookmark_bar":{"children":[)"
                           R"({"id":"5","name":"A","type":"url","url":"https://example.com/a"}],)"
                           R"("id":"1","name":"Bookmarks bar","type":"folder"},)"
                           R"("other":{"children":[],"id":"2","name":"Other","type":"folder"}},)"
                           R"("version":1})");
    // Holds two storage layouts side by side: a leveldb folder shared by all sites, and one file
    // per site with its journal. The sizes 200, 100, 50 and 10 all differ, so a total shows which
    // files were counted; together they make 360 bytes.
    testsupport::writeFile(p.localStorage + "/leveldb/000003.log", QByteArray(200, 'l'));
    testsupport::writeFile(p.localStorage + "/leveldb/CURRENT", QByteArray(100, 'c'));
    testsupport::writeFile(p.localStorage + "/https_a.test_0.localstorage", QByteArray(50, 's'));
    testsupport::writeFile(p.localStorage + "/https_a.test_0.localstorage-journal", QByteArray(10, 'j'));
    return p;
}

// Writes a complete profile and returns its paths. The contents are fixed except for the first
// download, whose address and end time depend on the home folder and on when the file was written.
FirefoxProfile makeFirefoxProfile(const Home &home)
{
    FirefoxProfile p;
    const QString profiles = home.path(Paths::Location::FirefoxProfiles);
    // This file and the folder Crash Reports lie beside the profile and lack "default" in their
    // names, so a search for the profile has to pass over them.
    testsupport::writeFile(profiles + "/profiles.ini", "[General]\n");
    QDir().mkpath(profiles + "/Crash Reports");
    p.folder = profiles + "/abcd.default-release";
    p.places = p.folder + "/places.sqlite";
    p.favicons = p.folder + "/favicons.sqlite";
    p.cookies = p.folder + "/cookies.sqlite";
    p.formHistory = p.folder + "/formhistory.sqlite";
    p.logins = p.folder + "/logins.json";
    p.storage = p.folder + "/storage/default";
    // The space in the name becomes %20 in the stored file address, so a reader has to decode it
    // to find the file.
    p.downloadedFile = home.path(Paths::Location::Downloads) + "/my file.tar";
    // Written before the places database, whose row for this download takes the file's
    // modification time; the 4321 bytes match the size stored there.
    testsupport::writeFile(p.downloadedFile, QByteArray(4321, 't'));

    // In the places rows %1 is this moment and %2 is 30 seconds later. Page 1 has visits 100 and
    // 101, one at each time, and so survives the loss of either. Page 4 has a single visit plus
    // typed input and metadata that must go with it. Pages 2 and 3 have a foreign_count of 1
    // because a bookmark points to each. The %s in the second address isn't a numbered
    // placeholder, so arg leaves it alone.
    const QDateTime day(QDate(2024, 2, 29), QTime(8, 30), QTimeZone::utc());
    // Pages: 1 visited twice, 2 a bookmark keyword's, 3 bookmarked and visited,
    // 4 only visited, 5 and 6 the sources of two downloads.
    makeDatabase(
        p.places,
        QString::fromLatin1(kFirefoxPlacesSchema)
            + QStringLiteral(
                  "insert into moz_origins values(1, 'https://', 'mozilla.test', 100, 0, null, 0),"
                  "  (2, 'https://', 'find.test', 100, 0, null, 0), (3, 'https://', 'bookmarked.test', 100, 0, null, "
                  "0),"
                  "  (4, 'https://', 'gone.test', 100, 0, null, 0);"
                  "insert into moz_places(id, url, title, rev_host, visit_count, last_visit_date, guid, foreign_count,"
                  "  url_hash, origin_id) values(1, 'https://mozilla.test/', 'Mozilla', 'tset.allizom.', 2, %2, 'p1', "
                  "0, 1, 1),"
                  "  (2, 'https://find.test/?q=%s', '', 'tset.dnif.', 0, %2, 'p2', 1, 2, 2),"
                  "  (3, 'https://bookmarked.test/', 'Kept', 'tset.dekramkoob.', 1, %1, 'p3', 1, 3, 3),"
                  "  (4, 'https://gone.test/', 'Gone', 'tset.enog.', 1, %1, 'p4', 0, 4, 4);"
                  "insert into moz_historyvisits(id, from_visit, place_id, visit_date, visit_type, source) values"
                  "  (100, 0, 1, %1, 1, 0), (101, 0, 1, %2, 1, 0), (102, 0, 3, %1, 1, 0), (103, 0, 4, %1, 1, 0);"
                  "insert into moz_inputhistory values(4, 'gon', 1);"
                  "insert into moz_places_metadata(place_id, created_at, updated_at) values(4, 1, 1);"
                  "insert into moz_bookmarks(id, type, fk, parent, position, title, guid) values"
                  "  (1, 2, null, 0, 0, '', 'root________'), (2, 1, 3, 1, 0, 'Kept', 'bm1'), (3, 1, 2, 1, 1, 'Find', "
                  "'bm2');"
                  "insert into moz_keywords values(9, 'find', 2, null);"
                  "insert into moz_anno_attributes values(1, 'downloads/destinationFileURI'),"
                  "  (2, 'bookmarkProperties/description'), (3, 'downloads/metaData');"
                  "insert into moz_annos(id, place_id, anno_attribute_id, content, dateAdded) values"
                  "  (7, 3, 2, 'my bookmark note', %2);")
                  .arg(firefoxTime(day))
                  .arg(firefoxTime(day.addSecs(30)))
            + firefoxDownloadRows(5, QUrl::fromLocalFile(p.downloadedFile).toString(QUrl::FullyEncoded), 4321,
                                  fileEndTime(p.downloadedFile) * 1000)
            + firefoxDownloadRows(6, "file:///nowhere/old.iso", 99, firefoxTime(day) / 1000));
    // Each icon belongs to one page, and addresses and hashes repeat those of pages 4 and 3 in the
    // places database. When the visited page 4 goes, icon 1 has no page left, while icon 2 still
    // serves the bookmarked page.
    makeDatabase(
        p.favicons,
        QString::fromLatin1(kFirefoxFaviconsSchema)
            + QStringLiteral(
                "insert into moz_icons(id, icon_url, fixed_icon_url_hash, width) values(1, 'https://gone.test/i.png', "
                "1, 16),"
                "  (2, 'https://bookmarked.test/i.png', 2, 16);"
                "insert into moz_pages_w_icons values(1, 'https://gone.test/', 4), (2, 'https://bookmarked.test/', 3);"
                "insert into moz_icons_to_pages(page_id, icon_id) values(1, 1), (2, 2);"));
    // All three share one time, so a list sorted by date has nothing to tell them apart by. Hosts
    // come with and without a leading dot, and the dot is part of the stored value.
    makeDatabase(
        p.cookies,
        QString::fromLatin1(kFirefoxCookiesSchema)
            + QStringLiteral(
                  "insert into moz_cookies(id, name, value, host, path, expiry, lastAccessed, creationTime) values"
                  "  (1, 'x', 'v', 'a.test', '/', 0, %1, %1), (2, 'y', 'v', '.b.test', '/', 0, %1, %1),"
                  "  (3, 'z', 'v', 'c.test', '/', 0, %1, %1);")
                  .arg(firefoxTime(day)));
    // Entry 4 is a search and is linked to a source; entry 5 is ordinary form input without a
    // link. First and last use are the same moment.
    makeDatabase(
        p.formHistory,
        QString::fromLatin1(kFirefoxFormHistorySchema)
            + QStringLiteral("insert into moz_formhistory values(4, 'searchbar-history', 'weather', 1, %1, %1, 'f4'),"
                             "  (5, 'email', 'ann@a.test', 1, %1, %1, 'f5');"
                             "insert into moz_sources values(1, 'search');"
                             "insert into moz_history_to_sources values(4, 1);")
                  .arg(firefoxTime(day)));
    // The second entry has no id, so there is nothing to address it by. Entry 4 has an empty
    // formSubmitURL and a realm instead, which leaves hostname as its only address. Times are in
    // milliseconds, one second apart for ids 1, 3 and 4, and nextId is one above the highest id.
    testsupport::writeFile(
        p.logins,
        R"({"nextId":5,"logins":[)"
        R"({"id":1,"hostname":"https://one.test","formSubmitURL":"https://one.test","timeCreated":1700000000000},)"
        R"({"hostname":"https://noid.test","formSubmitURL":"https://noid.test","timeCreated":1700000000000},)"
        R"({"id":3,"hostname":"https://three.test","formSubmitURL":"https://three.test","timeCreated":1700000001000},)"
        R"({"id":4,"hostname":"https://http-auth.test","formSubmitURL":"","httpRealm":"Admin","timeCreated":1700000002000}],)"
        R"("version":3})");
    // Owner access only, so that a test can tell whether a rewritten file keeps the permissions of
    // the old one.
    QFile::setPermissions(p.logins, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One folder per site, with the data two levels down, so sizing or erasing a site has to
    // descend into it. 700 and 70 bytes can't be mistaken for each other.
    testsupport::writeFile(p.storage + "/https+++one.test/ls/data.sqlite", QByteArray(700, 'd'));
    testsupport::writeFile(p.storage + "/https+++two.test/ls/data.sqlite", QByteArray(70, 'd'));
    return p;
}

// downloadEntries goes into the property list unchanged. Each name in localStorageFiles is listed
// in the tracker database: a plain name also gets a file in the LocalStorage folder, while an
// absolute path is recorded without creating anything.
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
    makeDatabase(
        s.history,
        QStringLiteral(
            "create table history_items(id integer primary key, url text);"
            "create table history_visits(id integer primary key, history_item integer, visit_time real, title text);"
            "insert into history_items values(1, 'https://apple.test/'), (2, 'https://b.test/');"
            "insert into history_visits values(21, 1, 0, 'Apple'), (22, 2, 86400, null), (23, 1, 172800, 'Apple');"));
    // The table is created even when no names are given, so the tracker is then a valid database
    // with no rows.
    QString origins = QStringLiteral("create table origins(origin text, path text);");
    for (const QString &name : localStorageFiles) {
        // "a.localstorage" becomes a 64-byte file inside the LocalStorage folder, whereas
        // "/elsewhere/a.localstorage" is kept as it stands and gives just a row.
        const QString path = name.startsWith('/') ? name : s.localStorage + "/" + name;
        if (!name.startsWith('/'))
            testsupport::writeFile(path, QByteArray(64, 'w'));
        // The origin column receives the bare file name, so two paths ending in the same name
        // share an origin and differ only in path. Names with a single quote would break the
        // statement.
        origins += QStringLiteral("insert into origins values('%1', '%2');").arg(QFileInfo(path).fileName(), path);
    }
    makeDatabase(s.tracker, origins);
    QVariantMap plist;
    plist.insert("DownloadHistory", downloadEntries);
    plist.insert("DownloadHistoryVersion", qint64(4));
    // The folder exists by now, because makeDatabase created it for the history. A failed write is
    // recorded, but the paths are still returned.
    EXPECT_TRUE(testsupport::writePlist(s.downloads, plist));
    return s;
}

} // namespace privacyfixtures
