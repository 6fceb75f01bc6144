// Erasing the traces of Google Chrome (or Chromium) from its "Default" profile.
#include "engines/privacy/PrivacyErasing.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace privacyerasing;
using BowserList = PrivacyInfos::BowserList;

namespace {

// The addresses of the user's bookmarks ("Bookmarks" beside the history).
void collectBookmarks(const QJsonValue &node, QStringList &urls)
{
    const QJsonObject object = node.toObject();
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("url"))
        urls.append(object.value(QStringLiteral("url")).toString());
    for (const QJsonValue &child : object.value(QStringLiteral("children")).toArray())
        collectBookmarks(child, urls);
    if (object.contains(QStringLiteral("roots")))
        for (const QJsonValue &root : object.value(QStringLiteral("roots")).toObject())
            collectBookmarks(root, urls);
}

// After visits or search terms went (each key's first guard names its
// page): the pages that no visit, search term or bookmark names
// any more go too, with their most-visited entries; the pages that stay
// count only the visits left. The browser's own history deletion does so.
bool tidyHistory(SQLiteUtil &db, const QString &bookmarksPath)
{
    auto must = [&](const QString &sql, const QList<SQLiteUtil::Parameter> &parameters = {}) {
        return db.run(sql, parameters).ok;
    };
    // A table or column this version lacks leaves that part out.
    auto may = [&](const QString &sql) {
        const SQLiteUtil::Ran ran = db.run(sql);
        return ran.ok || !ran.prepared;
    };
    QStringList bookmarks;
    QFile file(bookmarksPath);
    if (QFileInfo(bookmarksPath).isFile()) {
        // Unreadable bookmarks could name any page: keep every page then.
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (!doc.isObject())
            return true;
        collectBookmarks(doc.object(), bookmarks);
    }
    if (!must(QStringLiteral("create temp table zt_pages(id integer primary key);"))
        || !must(QStringLiteral("create temp table zt_kept(url text primary key);")))
        return false;
    // A page number that is no number fails the erase, as a bound one would.
    if (!must(QStringLiteral("insert or ignore into temp.zt_pages select ifnull(v0, '') from temp.zt_erased;")))
        return false;
    for (const QString &url : std::as_const(bookmarks))
        if (!must(QStringLiteral("insert or ignore into temp.zt_kept values(?);"), {url}))
            return false;
    // A table this profile lacks names nothing.
    const QString terms = db.hasTable(QStringLiteral("keyword_search_terms"))
        ? QStringLiteral(" and not exists (select 1 from keyword_search_terms where url_id = urls.id)")
        : QString();
    const bool ok =
        must(
            QStringLiteral("create temp table zt_gone as select id from urls where id in (select id from temp.zt_pages)"
                           " and not exists (select 1 from visits where visits.url = urls.id)%1"
                           " and url not in (select url from temp.zt_kept);")
                .arg(terms))
        && may(QStringLiteral("delete from segment_usage where segment_id in"
                              " (select id from segments where url_id in (select id from temp.zt_gone));"))
        && may(QStringLiteral("delete from segments where url_id in (select id from temp.zt_gone);"))
        && must(QStringLiteral("delete from urls where id in (select id from temp.zt_gone);"))
        && may(QStringLiteral(
            "update urls set visit_count = (select count(*) from visits where visits.url = urls.id),"
            " typed_count = min(typed_count, (select count(*) from visits where visits.url = urls.id)),"
            " last_visit_time = ifnull((select max(visit_time) from visits where visits.url = urls.id), 0)"
            " where id in (select id from temp.zt_pages);"))
        && must(QStringLiteral("drop table temp.zt_gone;")) && must(QStringLiteral("drop table temp.zt_kept;"))
        && must(QStringLiteral("drop table temp.zt_pages;"));
    return ok;
}

KindPlan chromePlan(BowserList kind)
{
    const auto identity = PrivacyInfos::chromeRows(kind);
    switch (kind) {
    case BowserList::Visit: {
        KindPlan plan = databaseRows({PrivacyInfos::chromeHistoryPath()}, identity, true);
        plan.companions = {{QStringLiteral("delete from visit_source where id in %1;"), 0}};
        const QString bookmarks =
            QFileInfo(PrivacyInfos::chromeHistoryPath()).absolutePath() + QStringLiteral("/Bookmarks");
        plan.tidy = [bookmarks](SQLiteUtil &db) { return tidyHistory(db, bookmarks); };
        return plan;
    }
    case BowserList::Download: {
        KindPlan plan = databaseRows({PrivacyInfos::chromeHistoryPath()}, identity, true);
        plan.companions = {{QStringLiteral("delete from downloads_url_chains where id in %1;"), 0},
                           {QStringLiteral("delete from downloads_slices where download_id in %1;"), 0}};
        return plan;
    }
    case BowserList::KeyWord: {
        // A search's page that nothing names any more goes as a visited one does.
        KindPlan plan = databaseRows({PrivacyInfos::chromeHistoryPath()}, identity, true);
        const QString bookmarks =
            QFileInfo(PrivacyInfos::chromeHistoryPath()).absolutePath() + QStringLiteral("/Bookmarks");
        plan.tidy = [bookmarks](SQLiteUtil &db) { return tidyHistory(db, bookmarks); };
        return plan;
    }
    case BowserList::Cookie: return databaseRows(PrivacyInfos::chromeCookiePaths(), identity, false);
    case BowserList::Login: {
        KindPlan plan = databaseRows({PrivacyInfos::chromeLoginPath()}, identity, false);
        plan.companions = {{QStringLiteral("delete from password_notes where parent_id in %1;"), 0},
                           {QStringLiteral("delete from insecure_credentials where parent_id in %1;"), 0}};
        return plan;
    }
    case BowserList::Auto: return databaseRows({PrivacyInfos::chromeAutoPath()}, identity, false);
    case BowserList::DownloadFile: return downloadedFiles();
    case BowserList::LocalStore:
        return storageFiles(PrivacyInfos::chromeLocalStorePath(), {QStringLiteral("-journal")});
    }
    return {};
}

} // namespace

PrivacyFolderInfo::Erased PrivacyFolderInfo::cleanChrome(CategoryInfo &category)
{
    if (category.state == 0)
        return {0, 0};
    const Erased erased = eraseCategory(category, chromePlan, &PrivacyInfos::chromeRunning);
    category = updateLeftCategoryState({category}).first();
    return erased;
}
