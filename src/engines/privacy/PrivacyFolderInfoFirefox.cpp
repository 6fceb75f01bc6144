// Erasing Firefox's traces from its default profile.
#include "engines/privacy/FirefoxLogins.h"
#include "engines/privacy/PrivacyErasing.h"

#include <QFileInfo>


using namespace privacyerasing;
using BowserList = PrivacyInfos::BowserList;

namespace {

// The download annotations among all annotations of the profile.
const QString kDownloadAnnotations =
    QStringLiteral("anno_attribute_id in (select id from moz_anno_attributes where name glob 'downloads/*')");

KindPlan rowsById(const QString &dbPath, const QString &table, bool deferredClose, const QString &restriction = {})
{
    KindPlan plan;
    plan.store = KindPlan::Store::Database;
    plan.dbPath = dbPath;
    plan.deferredClose = deferredClose;
    plan.wholeSql = restriction.isEmpty() ? QStringLiteral("delete from %1;").arg(table)
                                          : QStringLiteral("delete from %1 where %2;").arg(table, restriction);
    const QString sql = restriction.isEmpty() ? QStringLiteral("delete from %1 where id = ?;").arg(table)
                                              : QStringLiteral("delete from %1 where id = ? and %2;").arg(table, restriction);
    plan.itemStatement = [sql](const DetailInfo &item) -> std::optional<Statement> {
        const auto id = integerId(item.id);
        if (!id)
            return std::nullopt;
        return Statement{sql, {*id}};
    };
    return plan;
}

// The saved logins: read once, edited in memory, written once through a
// temporary file in the same folder that then replaces the original, so a
// failure midway never leaves a cut-off file behind.
void eraseLogins(DetailInfo &group, bool whole, Tally &tally)
{
    const QString path = PrivacyInfos::firefoxLoginPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    auto root = FirefoxLogins::read(path);
    if (!root)
        return;
    const QJsonArray logins = FirefoxLogins::logins(*root);
    QList<std::optional<qint64>> keys;
    for (const QJsonValue &entry : logins)
        keys.append(FirefoxLogins::entryId(entry));
    const EntryMatch match = matchEntries<qint64>(group, whole, keys,
                                                  [](const DetailInfo &item) { return integerId(item.id); });
    if (match.items.isEmpty() && !whole)
        return;
    QJsonArray kept;
    for (qsizetype i = 0; i < logins.size(); ++i)
        if (!match.remove[i])
            kept.append(logins[i]);
    root->insert(QStringLiteral("logins"), kept);
    if (FirefoxLogins::write(path, *root))
        countEntries(match, whole, tally);
}

KindPlan firefoxPlan(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit:
        return rowsById(PrivacyInfos::firefoxHistoryPath(), QStringLiteral("moz_historyvisits"), true);
    case BowserList::Download:
        return rowsById(PrivacyInfos::firefoxHistoryPath(), QStringLiteral("moz_annos"), true, kDownloadAnnotations);
    case BowserList::KeyWord:
        return rowsById(PrivacyInfos::firefoxHistoryPath(), QStringLiteral("moz_keywords"), true);
    case BowserList::Cookie:
        return rowsById(PrivacyInfos::firefoxCookiesPath(), QStringLiteral("moz_cookies"), false);
    case BowserList::Auto:
        return rowsById(PrivacyInfos::firefoxAutoPath(), QStringLiteral("moz_formhistory"), false);
    case BowserList::Login: {
        KindPlan plan;
        plan.store = KindPlan::Store::Custom;
        plan.custom = eraseLogins;
        return plan;
    }
    case BowserList::DownloadFile:
        return downloadedFiles();
    case BowserList::LocalStore:
        return storageFiles(PrivacyInfos::firefoxLocalStorePath());
    }
    return {};
}

} // namespace

PrivacyFolderInfo::Erased PrivacyFolderInfo::cleanFirefox(CategoryInfo &category)
{
    return eraseCategory(category, firefoxPlan);
}
