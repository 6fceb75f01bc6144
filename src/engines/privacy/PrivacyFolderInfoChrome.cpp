// Erasing the traces of Google Chrome (or Chromium) from its "Default" profile.
#include "engines/privacy/PrivacyErasing.h"

using namespace privacyerasing;
using BowserList = PrivacyInfos::BowserList;

namespace {

KindPlan rowsById(const QString &dbPath, const QString &table, const QString &column, bool deferredClose)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Database;
    plan.dbPath = dbPath;
    plan.wholeSql = QStringLiteral("delete from %1;").arg(table);
    plan.deferredClose = deferredClose;
    const QString sql = QStringLiteral("delete from %1 where %2 = ?;").arg(table, column);
    plan.itemStatement = [sql](const DetailInfo &item) -> std::optional<Statement> {
        if (!item.id)
            return std::nullopt;
        return Statement{sql, {idParameter(*item.id)}};
    };
    return plan;
}

// Rows named by several columns, whose values the item carries as a trace key.
KindPlan rowsByKey(const QString &dbPath, const QString &table, const QStringList &columns)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Database;
    plan.dbPath = dbPath;
    plan.wholeSql = QStringLiteral("delete from %1;").arg(table);
    plan.deferredClose = false;
    QStringList conditions;
    for (const QString &c : columns)
        conditions.append(c + QStringLiteral(" = ?"));
    const QString sql = QStringLiteral("delete from %1 where %2;").arg(table, conditions.join(QStringLiteral(" and ")));
    const qsizetype arity = columns.size();
    plan.itemStatement = [sql, arity](const DetailInfo &item) -> std::optional<Statement> {
        const auto values = item.id ? PrivacyInfos::traceKeyValues(*item.id) : std::nullopt;
        if (!values || values->size() != arity)
            return std::nullopt;
        QList<SQLiteUtil::Parameter> parameters;
        for (const QString &v : *values)
            parameters.append(v);
        return Statement{sql, parameters};
    };
    return plan;
}

KindPlan chromePlan(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit:
        return rowsById(PrivacyInfos::chromeHistoryPath(), QStringLiteral("visits"), QStringLiteral("visit_time"), true);
    case BowserList::Download:
        return rowsById(PrivacyInfos::chromeHistoryPath(), QStringLiteral("downloads"), QStringLiteral("id"), true);
    case BowserList::KeyWord:
        // The search rows carry their page's id, which the terms table keeps as url_id.
        return rowsById(PrivacyInfos::chromeHistoryPath(), QStringLiteral("keyword_search_terms"),
                        QStringLiteral("url_id"), true);
    case BowserList::Cookie: {
        const QStringList cookies = PrivacyInfos::chromeCookiePaths();
        KindPlan plan = rowsById(cookies.value(0), QStringLiteral("cookies"), QStringLiteral("creation_utc"), false);
        plan.moreDbPaths = cookies.mid(1);
        return plan;
    }
    case BowserList::Login:
        return rowsByKey(PrivacyInfos::chromeLoginPath(), QStringLiteral("logins"),
                         {QStringLiteral("origin_url"), QStringLiteral("signon_realm"), QStringLiteral("username_value")});
    case BowserList::Auto:
        return rowsByKey(PrivacyInfos::chromeAutoPath(), QStringLiteral("autofill"),
                         {QStringLiteral("name"), QStringLiteral("value")});
    case BowserList::DownloadFile:
        return downloadedFiles();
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
    const Erased erased = eraseCategory(category, chromePlan);
    category = updateLeftCategoryState({category}).first();
    return erased;
}
