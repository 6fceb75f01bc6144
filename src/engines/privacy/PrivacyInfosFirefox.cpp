// Firefox's default profile as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include "engines/privacy/FirefoxLogins.h"
#include "engines/privacy/TraceFiles.h"

#include <QFileInfo>

CategoryInfo PrivacyInfos::getFireFoxInfoList(const QString &categoryTitleName, const QString &imageName,
                                              const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    const QString icon = QStringLiteral("firefox");
    const QString places = firefoxHistoryPath();
    const qint64 micro = 1000000; // microseconds since 1970
    listDatabaseKinds(
        category,
        {{.kind = BowserList::Visit, .path = places,
          .sql = QStringLiteral("select * from  moz_places inner join moz_historyvisits on "
                                "moz_historyvisits.place_id = moz_places.id order by id,visit_date desc;"),
          .namePath = QStringLiteral("url"), .timeKey = QStringLiteral("visit_date"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id")},
         // Only the download annotations: the table holds every other annotation of the profile too.
         {.kind = BowserList::Download, .path = places,
          .sql = QStringLiteral("select moz_annos.* from moz_annos inner join moz_anno_attributes on "
                                "moz_annos.anno_attribute_id = moz_anno_attributes.id "
                                "where moz_anno_attributes.name glob 'downloads/*';"),
          .namePath = QStringLiteral("content"), .timeKey = QStringLiteral("dateAdded"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id"), .filesColumn = QStringLiteral("content")},
         {.kind = BowserList::KeyWord, .path = places,
          .sql = QStringLiteral("select * from moz_places inner join moz_keywords on "
                                "moz_keywords.place_id = moz_places.id;"),
          .namePath = QStringLiteral("keyword"), .timeKey = QStringLiteral("last_visit_date"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id"), .urlKey = QStringLiteral("url")},
         {.kind = BowserList::Cookie, .path = firefoxCookiesPath(), .sql = QStringLiteral("select * from moz_cookies;"),
          .namePath = QStringLiteral("baseDomain"), .timeKey = QStringLiteral("creationTime"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id")},
         {.kind = BowserList::Auto, .path = firefoxAutoPath(), .sql = QStringLiteral("select * from moz_formhistory;"),
          .namePath = QStringLiteral("fieldname"), .timeKey = QStringLiteral("firstUsed"), .timeUnit = micro,
          .dbNumber = QStringLiteral("id")}},
        icon, 0, progress);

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
