// Google Chrome's "Default" profile as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include <QFileInfo>

namespace {

// Chrome counts time in microseconds since 1601-01-01 UTC.
constexpr double kChromeEpochOffset = 11644473600.0;

void mark(const QList<DetailInfoRef> &items, DetailKind kind)
{
    for (const DetailInfoRef &item : items)
        item->kind = kind;
}

} // namespace

CategoryInfo PrivacyInfos::getChromeInfoList(const QString &categoryTitleName, const QString &imageName,
                                             const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    const QString icon = QStringLiteral("chrome");
    QList<Row> rows;

    rows.clear();
    if (getDBInfo(chromeHistoryPath(), QStringLiteral("select * from visits inner join urls on visits.url = urls.id"),
                  rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Visit, icon, QStringLiteral("url"),
                                                  QStringLiteral("visit_time"), 1000000, kChromeEpochOffset,
                                                  QStringLiteral("visit_time"), {}, 512, QStringLiteral("title"));
        mark(items, DetailKind::PrivacyHistory);
        handData(category, items, total, BowserList::Visit);
    }

    rows.clear();
    if (getDBInfo(chromeHistoryPath(), QStringLiteral("select * from downloads order by start_time desc;"), rows,
                  progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Download, icon, QStringLiteral("target_path"),
                                                  QStringLiteral("start_time"), 1000000, kChromeEpochOffset,
                                                  QStringLiteral("id"));
        handData(category, items, total, BowserList::Download);
        auto [files, filesTotal] = getCategoryInfoList(rows, BowserList::DownloadFile, icon,
                                                       QStringLiteral("target_path"), QStringLiteral("start_time"),
                                                       1000000, kChromeEpochOffset, QString());
        mark(files, DetailKind::PrivacyDownloadFile);
        handData(category, files, filesTotal, BowserList::DownloadFile);
    }

    rows.clear();
    if (getDBInfo(chromeHistoryPath(),
                  QStringLiteral("select * from urls inner join keyword_search_terms on "
                                 "keyword_search_terms.url_id = urls.id;"),
                  rows, progress)) {
        // No time column: such items carry the records' earliest date.
        auto [items, total] = getCategoryInfoList(rows, BowserList::KeyWord, icon, QStringLiteral("title"), QString(),
                                                  0, kChromeEpochOffset, QStringLiteral("id"), QStringLiteral("url"));
        mark(items, DetailKind::PrivacySearch);
        handData(category, items, total, BowserList::KeyWord);
    }

    rows.clear();
    if (getDBInfo(chromeCookiePath(), QStringLiteral("select * from cookies order by creation_utc desc;"), rows,
                  progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Cookie, icon, QStringLiteral("host_key"),
                                                  QStringLiteral("creation_utc"), 1000000, kChromeEpochOffset,
                                                  QStringLiteral("creation_utc"));
        handData(category, items, total, BowserList::Cookie);
    }

    rows.clear();
    if (getDBInfo(chromeLoginPath(), QStringLiteral("select * from logins;"), rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Login, icon, QStringLiteral("signon_realm"),
                                                  QStringLiteral("date_created"), 1000000, kChromeEpochOffset,
                                                  QStringLiteral("origin_url,signon_realm,username_value"));
        handData(category, items, total, BowserList::Login);
    }

    rows.clear();
    if (getDBInfo(chromeAutoPath(), QStringLiteral("select * from autofill;"), rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Auto, icon, QStringLiteral("name"),
                                                  QStringLiteral("date_created"), 1, kChromeEpochOffset,
                                                  QStringLiteral("name,value"));
        handData(category, items, total, BowserList::Auto);
    }

    const QString localStore = chromeLocalStorePath();
    if (QFileInfo::exists(localStore)) {
        auto [items, total] = storageEntries(localStore, QStringLiteral("localstorage-journal"), true);
        handData(category, items, total, BowserList::LocalStore);
    }
    return category;
}
