// The "Default" profile of Google Chrome (or Chromium) as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include "engines/privacy/BrowserRows.h"

#include <QFileInfo>

namespace {

// Chrome counts time in microseconds since 1601-01-01 UTC.
constexpr double kChromeEpochOffset = 11644473600.0;

using BowserList = PrivacyInfos::BowserList;

} // namespace

// Gives the table, the row number column and the guard columns by which a listed row of this kind
// is found again. The number alone is not enough: SQLite may hand a freed number to a new row, and
// the guards let such a row be told from the listed one. Their order matters, because the values
// of a key are read back by position.
browserrows::RowIdentity PrivacyInfos::chromeRows(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit: return {QStringLiteral("visits"), QStringLiteral("id"), {"url", "visit_time"}};
    case BowserList::Download:
        return {QStringLiteral("downloads"), QStringLiteral("id"), {"target_path", "start_time"}};
    // Here rowid, SQLite's own row number, stands in for an id column. VACUUM may renumber rowids
    // in a table that declares no INTEGER PRIMARY KEY, so the guards carry more weight than where
    // a declared id is used.
    case BowserList::KeyWord:
        return {QStringLiteral("keyword_search_terms"), QStringLiteral("rowid"), {"url_id", "term"}};
    case BowserList::Cookie:
        return {QStringLiteral("cookies"), QStringLiteral("rowid"), {"host_key", "name", "creation_utc"}};
    case BowserList::Login:
        return {QStringLiteral("logins"), QStringLiteral("rowid"), {"origin_url", "signon_realm", "username_value"}};
    case BowserList::Auto: return {QStringLiteral("autofill"), QStringLiteral("rowid"), {"name", "value"}};
    // Neither kind has a table of its own: downloaded files come from the target_path column of
    // the download rows, and local storage from files on disk. With no default label, a compiler
    // that checks switches can point out a newly added kind.
    case BowserList::DownloadFile:
    case BowserList::LocalStore: break;
    }
    return {};
}

CategoryInfo PrivacyInfos::getChromeInfoList(const QString &categoryTitleName, const QString &imageName,
                                             const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    // The check comes before any path is looked up, so while the browser runs the category goes
    // back without a single database having been read.
    if (chromeRunning()) {
        markAllHeldByBrowser(category);
        return category;
    }
    const QString history = chromeHistoryPath();
    // An empty list is fine here: value(0) then gives an empty path and mid(1) an empty list,
    // where first() would need at least one element.
    const QStringList cookies = chromeCookiePaths();
    const qint64 micro = 1000000;
    // The alias must be the name the statement uses for the table. The visits query joins two
    // tables that both have id and url columns, so unqualified key columns would be ambiguous.
    auto key = [](BowserList kind, const QString &alias) { return browserrows::keyColumns(chromeRows(kind), alias); };
    // The row reader collects guard_0, guard_1 and so on only when the number column has exactly
    // this name. Under another name the keys would hold the number alone.
    const QString rowId = QStringLiteral("row_id");
    // A finished download ("state" 1) of "received_bytes", ended at "end_time".
    auto download = [](const Row &row) -> std::optional<std::pair<qint64, QDateTime>> {
        bool sized = false;
        bool ended = false;
        const qint64 bytes = row.value(QStringLiteral("received_bytes")).toLongLong(&sized);
        const qint64 end = row.value(QStringLiteral("end_time")).toLongLong(&ended);
        // Text that is empty or not a number leaves its flag false, so the row counts as
        // unfinished instead of as a download of 0 bytes.
        if (row.value(QStringLiteral("state")) != QLatin1String("1") || !sized || !ended || end <= 0)
            return std::nullopt;
        return std::pair{bytes, dateFromSeconds(double(end) / 1e6 - kChromeEpochOffset)};
    };
    // Searches have no time column: their items carry the records' earliest date.
    listDatabaseKinds(
        category,
        {{.kind = BowserList::Visit,
          .path = history,
          .sql = QStringLiteral("select %1, urls.id as page_id, urls.url as url, urls.title as title, "
                                "visits.visit_time as visit_time "
                                "from visits inner join urls on visits.url = urls.id order by visits.id;")
                     .arg(key(BowserList::Visit, QStringLiteral("visits"))),
          .namePath = QStringLiteral("url"),
          .timeKey = QStringLiteral("visit_time"),
          .timeUnit = micro,
          .dbNumber = rowId,
          .dbTitle = QStringLiteral("title"),
          .pageKey = QStringLiteral("page_id")},
         {.kind = BowserList::Download,
          .path = history,
          .sql = QStringLiteral("select %1, target_path, start_time, end_time, received_bytes, state from downloads "
                                "order by start_time desc;")
                     .arg(key(BowserList::Download, QStringLiteral("downloads"))),
          .namePath = QStringLiteral("target_path"),
          .timeKey = QStringLiteral("start_time"),
          .timeUnit = micro,
          .dbNumber = rowId,
          .filesColumn = QStringLiteral("target_path"),
          .filesArePaths = true,
          .download = download},
         {.kind = BowserList::KeyWord,
          .path = history,
          .sql = QStringLiteral("select %1, urls.title as title, urls.url as url from keyword_search_terms "
                                "inner join urls on keyword_search_terms.url_id = urls.id;")
                     .arg(key(BowserList::KeyWord, QStringLiteral("keyword_search_terms"))),
          .namePath = QStringLiteral("title"),
          .timeKey = QString(),
          .timeUnit = 0,
          .dbNumber = rowId,
          .urlKey = QStringLiteral("url")},
         {.kind = BowserList::Cookie,
          .path = cookies.value(0),
          .sql = QStringLiteral("select %1, host_key, creation_utc from cookies order by creation_utc desc;")
                     .arg(key(BowserList::Cookie, QStringLiteral("cookies"))),
          .namePath = QStringLiteral("host_key"),
          .timeKey = QStringLiteral("creation_utc"),
          .timeUnit = micro,
          .dbNumber = rowId,
          .morePaths = cookies.mid(1)},
         {.kind = BowserList::Login,
          .path = chromeLoginPath(),
          .sql = QStringLiteral("select %1, signon_realm, date_created from logins;")
                     .arg(key(BowserList::Login, QStringLiteral("logins"))),
          .namePath = QStringLiteral("signon_realm"),
          .timeKey = QStringLiteral("date_created"),
          .timeUnit = micro,
          .dbNumber = rowId},
         {.kind = BowserList::Auto,
          .path = chromeAutoPath(),
          .sql = QStringLiteral("select %1, name, date_created from autofill;")
                     .arg(key(BowserList::Auto, QStringLiteral("autofill"))),
          .namePath = QStringLiteral("name"),
          .timeKey = QStringLiteral("date_created"),
          .timeUnit = 1,
          .dbNumber = rowId}},
        QStringLiteral("chrome"), kChromeEpochOffset, progress);

    const QString localStore = chromeLocalStorePath();
    // A stop requested during the database reads skips this step too, and the category returns
    // with what it has so far.
    if (QFileInfo::exists(localStore) && !SQLiteUtil::instance().stopRequested()) {
        auto [items, total] = storageEntries(localStore, QStringLiteral("localstorage-journal"), true);
        handData(category, items, total, BowserList::LocalStore);
    }
    return category;
}
