// Firefox's default profile as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include "engines/privacy/FirefoxLogins.h"
#include "engines/privacy/TraceFiles.h"

#include <QFileInfo>

namespace {

void mark(const QList<DetailInfoRef> &items, DetailKind kind)
{
    for (const DetailInfoRef &item : items)
        item->kind = kind;
}

} // namespace

CategoryInfo PrivacyInfos::getFireFoxInfoList(const QString &categoryTitleName, const QString &imageName,
                                              const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    const QString icon = QStringLiteral("firefox");
    QList<Row> rows;

    rows.clear();
    if (getDBInfo(firefoxHistoryPath(),
                  QStringLiteral("select * from  moz_places inner join moz_historyvisits on "
                                 "moz_historyvisits.place_id = moz_places.id order by id,visit_date desc;"),
                  rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Visit, icon, QStringLiteral("url"),
                                                  QStringLiteral("visit_date"), 1000000, 0, QStringLiteral("id"));
        mark(items, DetailKind::PrivacyHistory);
        handData(category, items, total, BowserList::Visit);
    }

    rows.clear();
    // Only the download annotations: the table holds every other annotation of the profile too.
    if (getDBInfo(firefoxHistoryPath(),
                  QStringLiteral("select moz_annos.* from moz_annos inner join moz_anno_attributes on "
                                 "moz_annos.anno_attribute_id = moz_anno_attributes.id "
                                 "where moz_anno_attributes.name glob 'downloads/*';"),
                  rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Download, icon, QStringLiteral("content"),
                                                  QStringLiteral("dateAdded"), 1000000, 0, QStringLiteral("id"));
        handData(category, items, total, BowserList::Download);
        auto [files, filesTotal] = getCategoryInfoList(rows, BowserList::DownloadFile, icon, QStringLiteral("content"),
                                                       QStringLiteral("dateAdded"), 1, 0, QString());
        mark(files, DetailKind::PrivacyDownloadFile);
        handData(category, files, filesTotal, BowserList::DownloadFile);
    }

    rows.clear();
    if (getDBInfo(firefoxHistoryPath(),
                  QStringLiteral("select * from moz_places inner join moz_keywords on "
                                 "moz_keywords.place_id = moz_places.id;"),
                  rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::KeyWord, icon, QStringLiteral("keyword"),
                                                  QStringLiteral("last_visit_date"), 1000000, 0, QStringLiteral("id"),
                                                  QStringLiteral("url"));
        mark(items, DetailKind::PrivacySearch);
        handData(category, items, total, BowserList::KeyWord);
    }

    rows.clear();
    if (getDBInfo(firefoxCookiesPath(), QStringLiteral("select * from moz_cookies;"), rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Cookie, icon, QStringLiteral("baseDomain"),
                                                  QStringLiteral("creationTime"), 1000000, 0, QStringLiteral("id"));
        handData(category, items, total, BowserList::Cookie);
    }

    rows.clear();
    if (getDBInfo(firefoxAutoPath(), QStringLiteral("select * from moz_formhistory;"), rows, progress)) {
        auto [items, total] = getCategoryInfoList(rows, BowserList::Auto, icon, QStringLiteral("fieldname"),
                                                  QStringLiteral("firstUsed"), 1000000, 0, QStringLiteral("id"));
        handData(category, items, total, BowserList::Auto);
    }

    const QString loginPath = firefoxLoginPath();
    if (QFileInfo::exists(loginPath)) {
        const auto root = FirefoxLogins::read(loginPath);
        const QJsonArray logins = root ? FirefoxLogins::logins(*root) : QJsonArray();
        QList<DetailInfoRef> items;
        const ImageRef image = TraceFiles::bundleImage(icon);
        for (const QJsonValue &value : logins) {
            const auto id = FirefoxLogins::entryId(value);
            if (!id)
                continue;
            const QJsonObject entry = value.toObject();
            const QString title = entry.value(QStringLiteral("formSubmitURL")).toString();
            const QJsonValue created = entry.value(QStringLiteral("timeCreated"));
            const double ms = created.isDouble() ? created.toDouble() : 1.0;
            const qint64 findex = items.size();
            items.append(DetailInfo::make({.state = 0, .findex = findex, .title = title, .icon = image, .size = 512,
                                           .kind = DetailKind::PrivacyFile, .date = dateFromSeconds(ms / 1000.0),
                                           .url = scanrecords::emptyPathURL(), .description = title,
                                           .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                                           .id = QString::number(*id)}));
        }
        handData(category, items, 512 * items.size(), BowserList::Login);
    }

    const QString localStore = firefoxLocalStorePath();
    if (QFileInfo::exists(localStore)) {
        auto [items, total] = storageEntries(localStore, QString(), false);
        handData(category, items, total, BowserList::LocalStore);
    }
    return category;
}
