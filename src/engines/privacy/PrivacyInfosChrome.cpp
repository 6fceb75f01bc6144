// The "Default" profile of Google Chrome (or Chromium) as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include <QFileInfo>

namespace {

// Chrome counts time in microseconds since 1601-01-01 UTC.
constexpr double kChromeEpochOffset = 11644473600.0;

} // namespace

CategoryInfo PrivacyInfos::getChromeInfoList(const QString &categoryTitleName, const QString &imageName,
                                             const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    const QString history = chromeHistoryPath();
    const QStringList cookies = chromeCookiePaths();
    const qint64 micro = 1000000;
    // Searches have no time column: their items carry the records' earliest date.
    listDatabaseKinds(
        category,
        {{.kind = BowserList::Visit, .path = history,
          .sql = QStringLiteral("select * from visits inner join urls on visits.url = urls.id"),
          .namePath = QStringLiteral("url"), .timeKey = QStringLiteral("visit_time"), .timeUnit = micro,
          .dbNumber = QStringLiteral("visit_time"), .dbTitle = QStringLiteral("title")},
         {.kind = BowserList::Download, .path = history,
          .sql = QStringLiteral("select * from downloads order by start_time desc;"),
          .namePath = QStringLiteral("target_path"), .timeKey = QStringLiteral("start_time"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id"), .filesColumn = QStringLiteral("target_path"), .filesArePaths = true},
         {.kind = BowserList::KeyWord, .path = history,
          .sql = QStringLiteral("select * from urls inner join keyword_search_terms on "
                                "keyword_search_terms.url_id = urls.id;"),
          .namePath = QStringLiteral("title"), .timeKey = QString(), .timeUnit = 0, .dbNumber = QStringLiteral("id"),
          .urlKey = QStringLiteral("url")},
         {.kind = BowserList::Cookie, .path = cookies.value(0),
          .sql = QStringLiteral("select * from cookies order by creation_utc desc;"),
          .namePath = QStringLiteral("host_key"), .timeKey = QStringLiteral("creation_utc"), .timeUnit = micro,
          .dbNumber = QStringLiteral("creation_utc"), .morePaths = cookies.mid(1)},
         {.kind = BowserList::Login, .path = chromeLoginPath(), .sql = QStringLiteral("select * from logins;"),
          .namePath = QStringLiteral("signon_realm"), .timeKey = QStringLiteral("date_created"), .timeUnit = micro,
          .dbNumber = QStringLiteral("origin_url,signon_realm,username_value")},
         {.kind = BowserList::Auto, .path = chromeAutoPath(), .sql = QStringLiteral("select * from autofill;"),
          .namePath = QStringLiteral("name"), .timeKey = QStringLiteral("date_created"), .timeUnit = 1,
          .dbNumber = QStringLiteral("name,value")}},
        QStringLiteral("chrome"), kChromeEpochOffset, progress);

    const QString localStore = chromeLocalStorePath();
    if (QFileInfo::exists(localStore)) {
        auto [items, total] = storageEntries(localStore, QStringLiteral("localstorage-journal"), true);
        handData(category, items, total, BowserList::LocalStore);
    }
    return category;
}
