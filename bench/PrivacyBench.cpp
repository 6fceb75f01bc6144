// zentidy-bench privacy HOME [--generate ROWS] [--erase KIND|all]: runs the
// privacy scan on HOME (read as a Linux home: Chrome in
// .config/google-chrome/Default, Firefox in .mozilla/firefox) and prints one
// JSON line with the traces found per browser and kind and the time the scan
// took. With --generate, first writes a Chrome and a Firefox profile of ROWS
// visits each into HOME (--generate-real: the browsers' own tables and
// indexes, one page for every three visits, addresses and titles of real
// lengths); it refuses when either profile folder already exists, so no
// real profile is touched. With --erase, then erases every
// listed trace of the named kinds (a kind title or its short name, several
// separated by ","; all: every kind of every browser) through the privacy
// clean the window uses, and prints a second line with what it erased per
// browser and kind, the bytes that erase gave back to the disk (the blocks of
// what it removed, and what its databases shrank by) and the time it took.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/PrivacyService.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

// Runs one or more SQL statements that return nothing of interest, stopping at the first that
// fails. The later steps are chained on its result with &&, so a failure here also keeps the
// commit from being reached.
bool run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "privacy: %s\n", error ? error : "sqlite error");
    // SQLite allocates the message itself, so it has to be released with SQLite's own function; a
    // null pointer is accepted.
    sqlite3_free(error);
    return false;
}

// Creates a database and fills it: `schema`, then `rows` times `insert` with
// the row number bound to every "?1".
bool makeDatabase(const QString &path, const char *schema, const char *insert, qint64 rows)
{
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // Even a failed open normally hands back a handle, and it must be closed or it leaks.
        sqlite3_close(db);
        return false;
    }
    bool ok = run(db, "pragma journal_mode = wal; pragma synchronous = off; begin;") && run(db, schema);
    sqlite3_stmt *stmt = nullptr;
    // Prepared only after the schema has run, because SQLite resolves table and column names at
    // this point. If anything before failed, `stmt` stays null and the finalize below does
    // nothing.
    ok = ok && sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK;
    for (qint64 i = 0; ok && i < rows; ++i) {
        // Row numbers start at 0, so the statements add 1 where they need an id: with "?1 % 1000 +
        // 1", row 0 gives id 1, row 999 gives 1000 and row 1000 gives 1 again.
        sqlite3_bind_int64(stmt, 1, i);
        // An insert yields no rows, so SQLITE_DONE is its only success; a broken constraint or a
        // full disk ends the loop.
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        // A stepped statement must be reset before values can be bound to it again.
        sqlite3_reset(stmt);
    }
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has statements.
    sqlite3_finalize(stmt);
    // After a failure the commit is skipped, and closing the connection rolls the open transaction
    // back, so no half-filled tables are left.
    ok = ok && run(db, "commit;");
    sqlite3_close(db);
    return ok;
}

// Writes the small profiles through five makeDatabase calls joined by &&, so the first failure
// stops the rest but leaves the files already finished. History and places.sqlite take two calls
// each: the first makes the tables and the visits, the second adds the 1000 pages that the visits
// point to by id. The pages get ids 1 to 1000 because their table is new and empty. Cookies number
// rows / 100, so fewer than 100 rows give none.
bool generate(const Paths &paths, qint64 rows)
{
    const QString chrome = paths.path(Paths::Location::ChromeProfile);
    const QString firefox = paths.path(Paths::Location::FirefoxProfiles) + QStringLiteral("/bench.default-release");
    // The Firefox test is on the folder of all profiles, not just on the one written here, so any
    // profile in it is enough to refuse. A second run on the same HOME is refused too.
    if (QFileInfo::exists(chrome) || QFileInfo::exists(paths.path(Paths::Location::FirefoxProfiles))) {
        std::fprintf(stderr, "privacy: %s already holds a browser profile; not generating\n", qPrintable(paths.home()));
        return false;
    }
    // A thousand pages, visited in turn; the columns the browsers' own
    // tables have that the listing reads and the erase keeps consistent.
    return makeDatabase(chrome + QStringLiteral("/History"),
                        "create table urls(id integer primary key autoincrement, url longvarchar, title longvarchar,"
                        "  visit_count integer default 0 not null, typed_count integer default 0 not null,"
                        "  last_visit_time integer not null default 0, hidden integer default 0 not null);"
                        "create table visits(id integer primary key autoincrement, url integer not null,"
                        "  visit_time integer not null, from_visit integer, transition integer default 0 not null);"
                        "create index visits_url_index on visits (url);"
                        "create table visit_source(id integer primary key, source integer not null);"
                        "create table downloads(id integer primary key, target_path longvarchar not null,"
                        "  start_time integer not null, received_bytes integer not null, total_bytes integer not null,"
                        "  state integer not null, end_time integer not null);"
                        "create table keyword_search_terms(keyword_id integer not null, url_id integer not null,"
                        "  term longvarchar not null, normalized_term longvarchar not null);",
                        "insert into visits(url, visit_time) values(?1 % 1000 + 1, 13350000000000000 + ?1 * 25000000);",
                        rows)
        && makeDatabase(chrome + QStringLiteral("/History"), "",
                        "insert into urls(url, title, visit_count) "
                        "values('https://site' || ?1 || '.test/page', 'Page ' || ?1, 1);",
                        1000)
        && makeDatabase(chrome + QStringLiteral("/Cookies"),
                        "create table cookies(creation_utc integer not null, host_key text not null,"
                        "  top_frame_site_key text not null default '', name text not null,"
                        "  value text not null default '', path text not null default '/');",
                        "insert into cookies(creation_utc, host_key, name) "
                        "values(13350000000000000 + ?1, '.site' || ?1 || '.test', 'id');",
                        rows / 100)
        && makeDatabase(firefox + QStringLiteral("/places.sqlite"),
                        "create table moz_origins(id integer primary key, prefix text not null, host text not null,"
                        "  frecency integer not null default 0, unique (prefix, host));"
                        "create table moz_places(id integer primary key, url longvarchar, title longvarchar,"
                        "  visit_count integer default 0, last_visit_date integer, foreign_count integer default 0"
                        "  not null, origin_id integer references moz_origins(id));"
                        "create table moz_historyvisits(id integer primary key, from_visit integer, place_id integer,"
                        "  visit_date integer, visit_type integer);"
                        "create index moz_historyvisits_placedateindex on moz_historyvisits (place_id, visit_date);"
                        "create table moz_bookmarks(id integer primary key, type integer, fk integer default null,"
                        "  parent integer, position integer, title longvarchar);"
                        "create table moz_keywords(id integer primary key autoincrement, keyword text unique,"
                        "  place_id integer, post_data text);"
                        "create table moz_anno_attributes(id integer primary key, name varchar(32) unique not null);"
                        "create table moz_annos(id integer primary key, place_id integer not null,"
                        "  anno_attribute_id integer, content longvarchar, dateAdded integer default 0);",
                        "insert into moz_historyvisits(place_id, visit_date, visit_type) "
                        "values(?1 % 1000 + 1, 1700000000000000 + ?1 * 25000000, 1);",
                        rows)
        && makeDatabase(firefox + QStringLiteral("/places.sqlite"), "",
                        "insert into moz_places(url, title, "
                        "last_visit_date, visit_count) values('https://site' || ?1 || '.test/', 'Site ' || ?1, "
                        "1700000000000000, 1);",
                        1000);
}

// A profile shaped like a user's: the browsers' own tables and indexes (as
// Chrome and Firefox create them; the tables the listing and the erase never
// touch left out), one distinct page for every three visits, visited in no
// order, with addresses and titles of the lengths real ones have (about 60
// and 50 bytes). Deterministic for one ROWS.
class RealShape
{
public:
    // One page for three visits, but at least one page: 10 rows give 3 pages, and 1 or 2 rows give
    // 1. The minimum also keeps pageOf from dividing by zero.
    explicit RealShape(qint64 rows) : m_rows(rows), m_pages(qMax<qint64>(1, rows / 3)) {}

    qint64 pages() const { return m_pages; }

    // The page a visit goes to: every page at least once, the rest at random.
    qint64 pageOf(qint64 visit)
    {
        // With 10 visits on 3 pages, visits 0 to 2 take the shuffled pages one by one and visits 3
        // to 9 are drawn. shuffle must have run, since m_order is empty before it. Each draw moves
        // m_random on, so the result depends on the order of the calls: ask for each visit once,
        // counting up.
        return visit < m_pages ? m_order[std::size_t(visit)] : qint64(m_random() % quint64(m_pages));
    }

    // Fills m_order with the page numbers 0 to pages - 1 and mixes them, so that the first visits
    // to the pages do not follow the order of their ids.
    void shuffle()
    {
        m_order.resize(std::size_t(m_pages));
        for (qint64 i = 0; i < m_pages; ++i)
            m_order[std::size_t(i)] = i;
        // A Fisher-Yates shuffle from the end: entry i changes places with one of the entries 0 to
        // i, itself included. Every page number stays in the list exactly once, which is what lets
        // pageOf reach each page.
        for (qint64 i = m_pages - 1; i > 0; --i)
            std::swap(m_order[std::size_t(i)], m_order[std::size_t(m_random() % quint64(i + 1))]);
    }

    // Builds the page's address from its number alone, with a generator of its own, so m_random is
    // left untouched and asking twice gives the same bytes. The writers below rely on that: they
    // call it again for cookie hosts and for origins and must meet the same host.
    QByteArray address(qint64 page) const
    {
        // The unsigned product wraps around on overflow, which C++ defines, so any page number
        // makes a valid seed.
        std::mt19937_64 random(quint64(page) * 0x9E3779B97F4A7C15ull + 1);
        // The site number lies below 50 for up to 1000 pages and below a twentieth of the pages
        // beyond that: 60,000 pages draw from 0 to 2999. It is only one part of the host, next to
        // two drawn words.
        const qint64 site = qint64(random() % quint64(qMax<qint64>(50, m_pages / 20)));
        QByteArray url = "https://www." + word(random) + '-' + word(random) + QByteArray::number(site) + ".com/";
        const int depth = 1 + int(random() % 3);
        // One to three path words: a slash follows each but the last, which gets a hyphen to join
        // it to the page number.
        for (int i = 0; i < depth; ++i)
            url += word(random) + (i + 1 < depth ? "/" : "-");
        // The page number closes the path, so two pages never share an address even when all their
        // drawn words agree.
        url += QByteArray::number(page);
        // About one address in three gets a query, which varies the lengths.
        if (random() % 3 == 0)
            url += "?utm_source=" + word(random) + "&id=" + QByteArray::number(random() % 1000000);
        return url;
    }

    // Works like `address`, with a generator seeded from the page number, so a search term cut
    // from a title later matches the title stored for that page. The seed differs from that of
    // `address`, so the two do not draw the same words.
    QByteArray title(qint64 page) const
    {
        std::mt19937_64 random(quint64(page) * 0xC2B2AE3D27D4EB4Full + 7);
        QByteArray text;
        // Three to nine words before the dash.
        const int words = 3 + int(random() % 7);
        for (int i = 0; i < words; ++i) {
            QByteArray w = word(random);
            // Capitalises the first letter by ASCII arithmetic, which holds because the word list
            // has only lower-case letters: 'n' - 'a' + 'A' is 'N'.
            if (i == 0)
                w[0] = char(w[0] - 'a' + 'A');
            text += (i ? " " : "") + w;
        }
        return text + " - " + word(random).toUpper() + ' ' + QByteArray::number(page % 97);
    }

private:
    // Draws one word and moves the caller's generator on by one step. The generator is passed in
    // so that each address or title keeps to its own sequence.
    static QByteArray word(std::mt19937_64 &random)
    {
        static const char *const words[] = {
            "news",    "world",  "article",  "travel",  "recipes", "weather",  "sports",   "science", "review",
            "guide",   "video",  "music",    "shop",    "product", "account",  "settings", "search",  "forum",
            "thread",  "wiki",   "history",  "library", "garden",  "energy",   "market",   "finance", "health",
            "family",  "school", "mountain", "coffee",  "camera",  "software", "update",   "release", "docs",
            "support", "blog",   "story",    "photos",  "city",    "events",   "tickets",  "movies",  "books"};
        // The divisor is computed from the array, so words can be added freely; doing so changes
        // the generated addresses and titles, though.
        return words[random() % (sizeof words / sizeof *words)];
    }

    qint64 m_rows;
    qint64 m_pages;
    // Page numbers in the order of their first visit; empty until shuffle has run.
    std::vector<qint64> m_order;
    // The seed is fixed, so two objects made with the same row count shuffle alike and then draw
    // the same pages.
    std::mt19937_64 m_random{20261217};
};

// The host of an https address.
QByteArray hostOf(const QByteArray &url)
{
    const QByteArray rest = url.mid(8);
    const qsizetype slash = rest.indexOf('/');
    return slash < 0 ? rest : rest.left(slash);
}

// Runs `insert` once per row with the values `bind` sets, in one transaction.
bool fill(sqlite3 *db, const char *insert, qint64 rows, const std::function<void(sqlite3_stmt *, qint64)> &bind)
{
    // Opens no transaction itself: it works inside the one that createDatabase began and that
    // closeDatabase commits. With 0 rows the statement is still prepared, so a mistake in the SQL
    // shows even then.
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK;
    for (qint64 i = 0; ok && i < rows; ++i) {
        bind(stmt, i);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        // A reset keeps the bound values. Clearing them makes a parameter that `bind` leaves out
        // null, rather than the previous row's value.
        sqlite3_clear_bindings(stmt);
    }
    // The message belongs to the connection's latest failure, so it is read before further calls
    // on `db` can replace it.
    if (!ok)
        std::fprintf(stderr, "privacy: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ok;
}

// Returns an open connection with the schema in place and a transaction still running; the caller
// owns it and must hand it to closeDatabase. On failure it returns null and has already closed the
// handle.
sqlite3 *createDatabase(const QString &path, const char *schema)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    // The tests run from left to right, so the SQL is tried only on a database that did open. The
    // close below serves all three failures and rolls back whatever part of the schema had run.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK
        || !run(db, "pragma journal_mode = wal; pragma synchronous = off; begin;") || !run(db, schema)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Ends what createDatabase began. `ok` tells whether the filling worked: if not, the commit is
// left out and the close discards the rows and the tables together.
bool closeDatabase(sqlite3 *db, bool ok)
{
    // "analyze" comes after the commit and reads the finished tables and indexes; the statistics
    // it stores help SQLite's planner choose an index in later queries.
    ok = ok && run(db, "commit; analyze;");
    sqlite3_close(db);
    return ok;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries that are
// gone before the statement is stepped, so a pointer kept by SQLite would dangle.
void bindText(sqlite3_stmt *stmt, int index, const QByteArray &text)
{
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Writes three databases in turn: History and Cookies for Chrome, then places.sqlite for Firefox.
// `ok` runs through all of them, so after a failure the later files are still opened but get no
// rows and no commit. Each connection is closed before `db` is used for the next, whatever the
// outcome.
bool generateReal(const Paths &paths, qint64 rows)
{
    const QString chrome = paths.path(Paths::Location::ChromeProfile);
    const QString firefox = paths.path(Paths::Location::FirefoxProfiles) + QStringLiteral("/bench.default-release");
    // This is the same test as in `generate`, so asking for both kinds of profile in one run fails
    // here: the first has already made the Chrome folder.
    if (QFileInfo::exists(chrome) || QFileInfo::exists(paths.path(Paths::Location::FirefoxProfiles))) {
        std::fprintf(stderr, "privacy: %s already holds a browser profile; not generating\n", qPrintable(paths.home()));
        return false;
    }
    constexpr qint64 kChromeEpoch = 13350000000000000; // microseconds since 1601
    constexpr qint64 kFirefoxEpoch = 1700000000000000; // microseconds since 1970
    constexpr qint64 kStep = 25000000;                 // 25 s between visits

    // One shape serves both Chrome files, so the cookies belong to hosts that are in the history.
    RealShape shape(rows);
    // Chrome: History, as Chrome 120-130 creates it.
    sqlite3 *db = createDatabase(
        chrome + QStringLiteral("/History"),
        "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
        "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
        "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
        "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
        "CREATE INDEX urls_url_index ON urls (url);"
        "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,"
        "from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,"
        "visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,"
        "opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,"
        "originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,"
        "consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,"
        "app_id TEXT);"
        "CREATE INDEX visits_url_index ON visits (url);"
        "CREATE INDEX visits_from_index ON visits (from_visit);"
        "CREATE INDEX visits_time_index ON visits (visit_time);"
        "CREATE INDEX visits_originator_id_index ON visits (originator_visit_id);"
        "CREATE TABLE visit_source(id INTEGER PRIMARY KEY,source INTEGER NOT NULL);"
        "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,"
        "term LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);"
        "CREATE INDEX keyword_search_terms_index1 ON keyword_search_terms (keyword_id, normalized_term);"
        "CREATE INDEX keyword_search_terms_index2 ON keyword_search_terms (url_id);"
        "CREATE INDEX keyword_search_terms_index3 ON keyword_search_terms (term);"
        "CREATE TABLE segments (id INTEGER PRIMARY KEY,name VARCHAR,url_id INTEGER NON NULL);"
        "CREATE INDEX segments_name ON segments(name);"
        "CREATE INDEX segments_url_id ON segments(url_id);"
        "CREATE TABLE segment_usage (id INTEGER PRIMARY KEY,segment_id INTEGER NOT NULL,"
        "time_slot INTEGER NOT NULL,visit_count INTEGER DEFAULT 0 NOT NULL);"
        "CREATE INDEX segment_usage_time_slot_segment_id ON segment_usage(time_slot, segment_id);"
        "CREATE INDEX segments_usage_seg_id ON segment_usage(segment_id);"
        "CREATE TABLE downloads (id INTEGER PRIMARY KEY,guid VARCHAR NOT NULL,current_path LONGVARCHAR NOT NULL,"
        "target_path LONGVARCHAR NOT NULL,start_time INTEGER NOT NULL,received_bytes INTEGER NOT NULL,"
        "total_bytes INTEGER NOT NULL,state INTEGER NOT NULL,danger_type INTEGER NOT NULL,"
        "interrupt_reason INTEGER NOT NULL,hash BLOB NOT NULL,end_time INTEGER NOT NULL,opened INTEGER NOT NULL,"
        "last_access_time INTEGER NOT NULL,transient INTEGER NOT NULL,referrer VARCHAR NOT NULL,"
        "site_url VARCHAR NOT NULL,embedder_download_data VARCHAR NOT NULL,tab_url VARCHAR NOT NULL,"
        "tab_referrer_url VARCHAR NOT NULL,http_method VARCHAR NOT NULL,by_ext_id VARCHAR NOT NULL,"
        "by_ext_name VARCHAR NOT NULL,by_web_app_id VARCHAR NOT NULL,etag VARCHAR NOT NULL,"
        "last_modified VARCHAR NOT NULL,mime_type VARCHAR(255) NOT NULL,original_mime_type VARCHAR(255) NOT NULL);"
        "CREATE TABLE downloads_url_chains (id INTEGER NOT NULL,chain_index INTEGER NOT NULL,url LONGVARCHAR NOT NULL,"
        "PRIMARY KEY (id, chain_index) );"
        "CREATE TABLE downloads_slices (download_id INTEGER NOT NULL,offset INTEGER NOT NULL,"
        "received_bytes INTEGER NOT NULL,finished INTEGER NOT NULL DEFAULT 0,PRIMARY KEY (download_id, offset) );"
        "INSERT INTO meta VALUES('version', '69'), ('last_compatible_version', '16');");
    // Pages go in first, with a count and a last visit of 0, since their visits do not exist yet;
    // the update further down sets both. A null `db` makes `ok` false before anything uses it.
    bool ok = db
        && fill(db,
                "insert into urls(id, url, title, visit_count, typed_count, last_visit_time) values(?, ?, ?, 0, 0, 0)",
                shape.pages(), [&](sqlite3_stmt *s, qint64 i) {
                    // Pages count from 0 and ids from 1. The id is set explicitly so that the
                    // visits and search terms can work out a page's id without a lookup.
                    sqlite3_bind_int64(s, 1, i + 1);
                    bindText(s, 2, shape.address(i));
                    bindText(s, 3, shape.title(i));
                });
    // Needed before the first pageOf below. The addresses and titles above do not depend on it.
    shape.shuffle();
    ok = ok
        && fill(db,
                "insert into visits(url, visit_time, from_visit, transition, segment_id) values(?, ?, 0, 805306368, 0)",
                rows,
                [&](sqlite3_stmt *s, qint64 i) {
                    // The visits are asked for in rising order, as pageOf needs, and the times
                    // rise with them by 25 s each: visit 4 is 100 s after the first.
                    sqlite3_bind_int64(s, 1, shape.pageOf(i) + 1);
                    sqlite3_bind_int64(s, 2, kChromeEpoch + i * kStep);
                })
        && run(db,
               "update urls set visit_count = (select count(*) from visits where visits.url = urls.id),"
               " last_visit_time = (select max(visit_time) from visits where visits.url = urls.id);")
        // A search for one page in thirty.
        && fill(db, "insert into keyword_search_terms values(2, ?, ?, ?)", shape.pages() / 30,
                [&](sqlite3_stmt *s, qint64 i) {
                    // Takes the title of every thirtieth page, cut to 24 bytes, in lower case.
                    // With 90 pages there are three terms, for pages 0, 30 and 60, stored under
                    // ids 1, 31 and 61; fewer than 30 pages give none.
                    const QByteArray term = shape.title(i * 30).left(24).toLower();
                    sqlite3_bind_int64(s, 1, i * 30 + 1);
                    bindText(s, 2, term);
                    bindText(s, 3, term);
                });
    // A null `db` needs no close, and `ok` is already false then.
    if (db)
        ok = closeDatabase(db, ok);
    // Chrome: Cookies, one for every hundred visits.
    db = createDatabase(
        chrome + QStringLiteral("/Cookies"),
        "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
        "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,"
        "name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,"
        "expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,"
        "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,"
        "priority INTEGER NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,"
        "source_port INTEGER NOT NULL,last_update_utc INTEGER NOT NULL,source_type INTEGER NOT NULL,"
        "has_cross_site_ancestor INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, has_cross_site_ancestor,"
        " name, path, source_scheme, source_port);");
    // The pointer is tested again because `db` now holds the new connection.
    ok =
        ok && db
        && fill(
            db,
            "insert into cookies values(?, ?, '', ?, '', randomblob(48), '/', ?, 1, 1, ?, 1, 1, 1, 0, 2, 443, ?, 0, 0)",
            rows / 100, [&](sqlite3_stmt *s, qint64 i) {
                // Cookie i gets the time of visit 100 * i, so the cookies span the same period as
                // the history: cookie 2 comes 200 steps, or 5000 s, after the start.
                const qint64 when = kChromeEpoch + i * kStep * 100;
                sqlite3_bind_int64(s, 1, when);
                bindText(s, 2, '.' + hostOf(shape.address(i)));
                // The number in the name keeps the unique index satisfied when two cookies fall on
                // the same host.
                bindText(s, 3, QByteArray("_ga_") + QByteArray::number(i));
                // Expires 365 days after its creation, in microseconds: 31,536,000 s times a
                // million.
                sqlite3_bind_int64(s, 4, when + 31536000000000);
                sqlite3_bind_int64(s, 5, when);
                sqlite3_bind_int64(s, 6, when);
            });
    if (db)
        ok = closeDatabase(db, ok);

    // Firefox: places.sqlite, as Firefox 115-130 creates it.
    RealShape fox(rows);
    // `fox` is a new shape with the same seed and row count as the Chrome one. It gives the same
    // addresses and titles, and its visits go to the same pages in the same order.
    db = createDatabase(
        firefox + QStringLiteral("/places.sqlite"),
        "CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,"
        " frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,"
        " recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );"
        "CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
        " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
        " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER ,"
        " guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL ,"
        " description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id),"
        " recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,"
        " recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
        " visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL,"
        " triggeringPlaceId INTEGER);"
        "CREATE TABLE moz_inputhistory (  place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL,"
        " use_count INTEGER, PRIMARY KEY (place_id, input));"
        "CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
        " parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,"
        " dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,"
        " syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
        "CREATE TABLE moz_keywords (  id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE,"
        " place_id INTEGER, post_data TEXT);"
        "CREATE TABLE moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);"
        "CREATE TABLE moz_annos (  id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,"
        " content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0,"
        " dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);"
        "CREATE TABLE moz_places_metadata ( id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL,"
        " referrer_place_id INTEGER, created_at INTEGER NOT NULL DEFAULT 0,"
        " updated_at INTEGER NOT NULL DEFAULT 0, total_view_time INTEGER NOT NULL DEFAULT 0,"
        " typing_time INTEGER NOT NULL DEFAULT 0, key_presses INTEGER NOT NULL DEFAULT 0,"
        " scrolling_time INTEGER NOT NULL DEFAULT 0, scrolling_distance INTEGER NOT NULL DEFAULT 0,"
        " document_type INTEGER NOT NULL DEFAULT 0, search_query_id INTEGER);"
        "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
        "CREATE INDEX moz_places_hostindex ON moz_places (rev_host);"
        "CREATE INDEX moz_places_visitcount ON moz_places (visit_count);"
        "CREATE INDEX moz_places_frecencyindex ON moz_places (frecency);"
        "CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);"
        "CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);"
        "CREATE INDEX moz_places_originidindex ON moz_places (origin_id);"
        "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);"
        "CREATE INDEX moz_historyvisits_fromindex ON moz_historyvisits (from_visit);"
        "CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);"
        "CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);"
        "CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position);"
        "CREATE INDEX moz_bookmarks_itemlastmodifiedindex ON moz_bookmarks (fk, lastModified);"
        "CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);"
        "CREATE UNIQUE INDEX moz_keywords_placepostdata_uniqueindex ON moz_keywords (place_id, post_data);"
        "CREATE UNIQUE INDEX moz_annos_placeattributeindex ON moz_annos (place_id, anno_attribute_id);"
        "CREATE UNIQUE INDEX moz_places_metadata_placecreated_uniqueindex"
        " ON moz_places_metadata (place_id, created_at);"
        "CREATE INDEX moz_places_metadata_referrerindex ON moz_places_metadata (referrer_place_id);"
        "pragma user_version = 77;");
    // Origins come before places, because each place looks up its origin's id by host. Several
    // pages can share a host, and the table allows each prefix and host once, so a repeated host
    // is ignored rather than failing the fill.
    ok = ok && db
        && fill(db, "insert or ignore into moz_origins(prefix, host, frecency) values('https://', ?, 100)", fox.pages(),
                [&](sqlite3_stmt *s, qint64 i) { bindText(s, 1, hostOf(fox.address(i))); })
        && fill(db,
                "insert into moz_places(id, url, title, rev_host, frecency, guid, url_hash, origin_id)"
                " values(?1, ?2, ?3, ?4, 100, ?5, ?6, (select id from moz_origins where prefix = 'https://' and host = "
                "?7))",
                fox.pages(), [&](sqlite3_stmt *s, qint64 i) {
                    const QByteArray url = fox.address(i);
                    const QByteArray host = hostOf(url);
                    QByteArray reversed = host;
                    std::reverse(reversed.begin(), reversed.end());
                    sqlite3_bind_int64(s, 1, i + 1);
                    bindText(s, 2, url);
                    bindText(s, 3, fox.title(i));
                    bindText(s, 4, reversed + '.');
                    // The page number in base 36, padded on the left to 12 characters, fills the
                    // guid. It differs for each page, as the unique index demands: page 35 ends in
                    // "z" and page 36 in "10".
                    bindText(s, 5, QByteArray::number(i, 36).rightJustified(12, '_'));
                    // The mask keeps the low 48 bits, so the value is never negative in the signed
                    // column.
                    sqlite3_bind_int64(s, 6, qint64(qHash(url) & 0xFFFFFFFFFFFFull));
                    bindText(s, 7, host);
                });
    // Has to come before the visits below, as for Chrome; the object has its own order and its own
    // generator.
    fox.shuffle();
    ok =
        ok
        && fill(
            db,
            "insert into moz_historyvisits(from_visit, place_id, visit_date, visit_type, source) values(0, ?, ?, 1, 0)",
            rows,
            [&](sqlite3_stmt *s, qint64 i) {
                // pageOf counts from 0, while the places were stored with ids from 1.
                sqlite3_bind_int64(s, 1, fox.pageOf(i) + 1);
                sqlite3_bind_int64(s, 2, kFirefoxEpoch + i * kStep);
            })
        && run(db,
               "update moz_places set visit_count = (select count(*) from moz_historyvisits where place_id = "
               "moz_places.id), last_visit_date = (select max(visit_date) from moz_historyvisits where place_id = "
               "moz_places.id);");
    // The commit for places.sqlite happens only here, so an error in any of its fills leaves none
    // of its rows.
    if (db)
        ok = closeDatabase(db, ok);
    return ok;
}

// The kinds named by an --erase argument: titles or short names, "," between.
std::optional<QSet<QString>> kindsToErase(const QString &argument)
{
    // The short names accepted beside the full titles. They are compared without regard to case,
    // while a full title must match as fromRawValue takes it.
    static const QList<std::pair<const char *, PrivacyInfos::BowserList>> names{
        {"Visit", PrivacyInfos::BowserList::Visit},
        {"Download", PrivacyInfos::BowserList::Download},
        {"DownloadFile", PrivacyInfos::BowserList::DownloadFile},
        {"KeyWord", PrivacyInfos::BowserList::KeyWord},
        {"Cookie", PrivacyInfos::BowserList::Cookie},
        {"Login", PrivacyInfos::BowserList::Login},
        {"Auto", PrivacyInfos::BowserList::Auto},
        {"LocalStore", PrivacyInfos::BowserList::LocalStore}};
    QSet<QString> titles;
    // "all" counts only as the whole argument, in lower case; inside a list it is looked up like
    // any other name.
    if (argument == QLatin1String("all")) {
        for (const QString &title : PrivacyInfos::allValue())
            titles.insert(title);
        return titles;
    }
    // Empty parts are dropped and spaces trimmed, so "Visit,, Cookie" names two kinds.
    for (const QString &part : argument.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        std::optional<QString> title;
        if (PrivacyInfos::fromRawValue(name))
            title = name;
        for (const auto &[shortName, kind] : names)
            if (name.compare(QLatin1String(shortName), Qt::CaseInsensitive) == 0)
                title = PrivacyInfos::rawValue(kind);
        // One unknown name rejects the whole list, so a mistyped kind stops the run instead of
        // erasing only part of what was asked.
        if (!title)
            return std::nullopt;
        titles.insert(*title);
    }
    // Reached with an empty set when the argument is empty or only commas, which is also the case
    // when --erase is the last word on the command line.
    if (titles.isEmpty())
        return std::nullopt;
    return titles;
}

// Ticks every listed trace of the kinds, as the window's check boxes would.
void tick(FeatureInfo &feature, const QSet<QString> &titles)
{
    // Marks the state on three levels, from the traces up to the browser, so that they agree with
    // each other when the clean gets the feature.
    for (CategoryInfo &category : feature.categoryInfo) {
        int ticked = 0;
        for (const DetailInfoRef &group : std::as_const(category.details)) {
            // A kind with no traces is passed over even if it was named, so it stays unticked and
            // does not count below.
            if (!titles.contains(group->title) || !group->hasChildren())
                continue;
            // Traces not made yet take the kind's mark when they are.
            for (const DetailInfoRef &item : std::as_const(group->children))
                item->state = 1;
            group->state = 1;
            ++ticked;
        }
        // 1 when every kind of the browser is ticked, 0 when none is and -1 for a part: 2 of 3
        // kinds give -1. A browser without kinds gets 0, because the zero test comes first.
        category.state = ticked == 0 ? 0 : (ticked == category.details.size() ? 1 : -1);
    }
}

// Copies the number of traces out by browser title and kind title. The result is plain numbers, so
// it still holds the old state after the clean has changed the feature.
QMap<QString, QMap<QString, qint64>> counts(const FeatureInfo &feature)
{
    QMap<QString, QMap<QString, qint64>> result;
    for (const CategoryInfo &category : feature.categoryInfo)
        for (const DetailInfoRef &group : category.details)
            result[category.title][group->title] = group->childCount();
    return result;
}

// Goes through the arguments, the optional generating, the scan and the optional erase in that
// order. It returns 2 for wrong arguments, 1 when generating is refused or fails and 0 once the
// report is printed.
int privacyBench(const QStringList &arguments)
{
    // HOME must come first. An option in its place is refused, so the option's name is never taken
    // for a folder.
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr,
                     "usage: zentidy-bench privacy HOME [--generate ROWS | --generate-real ROWS] [--erase KIND|all]\n");
        return 2;
    }
    const qsizetype eraseAt = arguments.indexOf(QStringLiteral("--erase"));
    std::optional<QSet<QString>> erase;
    // Index 0 is HOME and -1 means absent, so a position above 0 means the option was given. The
    // kinds are checked before anything is generated or scanned, and a wrong name therefore leaves
    // HOME as it was.
    if (eraseAt > 0) {
        erase = kindsToErase(arguments.value(eraseAt + 1));
        if (!erase) {
            std::fprintf(stderr,
                         "privacy: --erase takes kind titles or short names (Visit, Download, "
                         "DownloadFile, KeyWord, Cookie, Login, Auto, LocalStore), or all\n");
            return 2;
        }
    }
    const QString home = QDir(arguments.first()).absolutePath();
    const qsizetype generateAt = arguments.indexOf(QStringLiteral("--generate"));
    const qsizetype realAt = arguments.indexOf(QStringLiteral("--generate-real"));
    // Built from the given home, not the user's own. Its address is handed to setCurrentForTesting
    // below, so it has to stay alive through the scan and the erase; as a local of this function
    // it does.
    const Paths paths(Paths::Table::Linux, QString(), home, QString());
    if (generateAt > 0) {
        // A missing value or one that is no number reads as 0 and is refused together with
        // negative counts.
        const qint64 rows = arguments.value(generateAt + 1).toLongLong();
        if (rows <= 0 || !generate(paths, rows))
            return 1;
    }
    if (realAt > 0) {
        const qint64 rows = arguments.value(realAt + 1).toLongLong();
        if (rows <= 0 || !generateReal(paths, rows))
            return 1;
    }
    // Comes after the generating, which gets `paths` passed directly, and before the scan, which
    // is given no paths and so depends on the current ones.
    Paths::setCurrentForTesting(&paths);

    FeatureInfo feature;
    feature.finder = 10;
    // Stays empty until the scan reports, so it also shows whether the report has come.
    std::optional<FeatureInfo> result;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    PrivacyService::scanPrivacy(
        feature, QStringLiteral("pro"), {}, {}, {},
        [&](const FeatureInfo &f, qint64) {
            result = f;
            loop.quit();
        },
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
    // The report may come before scanPrivacy returns. Its quit would then reach a loop that is not
    // running and have no effect, and an exec after it would wait for ever.
    if (!result)
        loop.exec();
    const qint64 elapsedMs = timer.elapsed();

    QJsonArray browsers;
    qint64 traces = 0;
    qint64 bytes = 0;
    // `result` is certain to be set here, since the loop above ends through the callback that
    // fills it.
    for (const CategoryInfo &category : result->categoryInfo) {
        QJsonObject kinds;
        for (const DetailInfoRef &group : category.details) {
            // Kinds without traces are listed with 0, so the JSON shows which kinds the scan
            // covered.
            kinds.insert(group->title, qint64(group->childCount()));
            traces += group->childCount();
        }
        bytes += category.size;
        browsers.append(QJsonObject{{"title", category.title}, {"size", category.size}, {"traces", kinds}});
    }
    const QJsonObject line{{"command", "privacy"}, {"home", home},   {"browsers", browsers},
                           {"traces", traces},     {"bytes", bytes}, {"ms", elapsedMs}};
    // Printed before any erasing, so the scan's line is out even if the erase does not finish.
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    if (!erase)
        return 0;

    FeatureInfo listed = *result;
    tick(listed, *erase);
    // Taken before the clean starts, because the second count is read from the same `listed`.
    const auto before = counts(listed);
    std::optional<std::pair<qint64, int>> erased;
    QElapsedTimer eraseTimer;
    eraseTimer.start();
    PrivacyService::cleanBrowser(listed, {}, [&](qint64 size, int count) {
        erased = std::pair{size, count};
        loop.quit();
    });
    const qint64 eraseMs = eraseTimer.elapsed();
    // The same guard as for the scan: the loop is entered only if the callback has not run yet.
    if (!erased)
        loop.exec();
    const auto after = counts(listed);
    QJsonArray erasedBrowsers;
    // Walks the counts from before the clean, so a browser or kind that is gone afterwards still
    // appears in the report.
    for (auto browser = before.cbegin(); browser != before.cend(); ++browser) {
        QJsonObject kinds;
        // Only the kinds asked for are reported, each as the count before less the count after. A
        // missing entry reads as 0, so a kind that had 120 traces and has vanished counts as 120
        // erased.
        for (auto kind = browser->cbegin(); kind != browser->cend(); ++kind)
            if (erase->contains(kind.key()))
                kinds.insert(kind.key(), *kind - after.value(browser.key()).value(kind.key()));
        erasedBrowsers.append(QJsonObject{{"title", browser.key()}, {"erased", kinds}});
    }
    // The total of traces and the bytes are the clean's own figures from its callback, not sums of
    // the counts above.
    const QJsonObject eraseLine{{"command", "privacy --erase"},
                                {"browsers", erasedBrowsers},
                                {"traces", erased->second},
                                {"bytes", erased->first},
                                {"ms", eraseMs}};
    std::printf("%s\n", QJsonDocument(eraseLine).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// Constructing this object registers the command before main runs. The list keeps its address, so
// it must live as long as the program, as an object at namespace scope does.
const BenchCommand command("privacy", "HOME [--generate ROWS | --generate-real ROWS] [--erase KIND|all]", privacyBench);

} // namespace
