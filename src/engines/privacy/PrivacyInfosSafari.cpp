// Safari's history, downloads, cookies and local storage as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include "core/PropertyList.h"
#include "core/Service.h"
#include "engines/privacy/CookieStore.h"
#include "engines/privacy/TraceFiles.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace {

// Safari counts time in seconds since 2001-01-01 UTC.
constexpr double kSafariEpochOffset = -978307200.0;

// Only a leading "~/" is replaced; a path such as "~other/a.zip" stays as it is. mid(1) drops just
// the tilde and keeps the slash, so with the home /Users/u the path ~/Downloads/a.zip becomes
// /Users/u/Downloads/a.zip.
QString expandedHome(const QString &path)
{
    if (path.startsWith(QLatin1String("~/")))
        return Paths::current().home() + path.mid(1);
    return path;
}

} // namespace

// Visits are the one Safari kind whose records get row number keys from the row reader, so there
// is no switch over kinds here. Downloads carry their own identifier and cookies a key of domain,
// path and name.
browserrows::RowIdentity PrivacyInfos::safariVisitRows()
{
    return {QStringLiteral("history_visits"), QStringLiteral("id"), {"history_item", "visit_time"}};
}

CategoryInfo PrivacyInfos::getSafariInfoList(const QString &categoryTitleName, const QString &imageName,
                                             const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    const QString iconName = QStringLiteral("safari");
    const ImageRef icon = TraceFiles::bundleImage(iconName);
    QList<Row> rows;

    // The offset is negative because the reader subtracts it: a visit_time of 700000000 gives
    // 700000000 + 978307200 = 1678307200, which is 2023-03-08 20:26:40 UTC. A visit with an empty
    // title is shown by its address.
    listDatabaseKinds(category,
                      {{.kind = BowserList::Visit,
                        .path = safariHistoryPath(),
                        .sql = QStringLiteral("select %1, history_items.url as url, history_visits.title as title, "
                                              "history_visits.visit_time as visit_time from history_items "
                                              "inner join history_visits on "
                                              "history_visits.history_item = history_items.id "
                                              "order by history_items.id, history_visits.visit_time desc;")
                                   .arg(browserrows::keyColumns(safariVisitRows(), QStringLiteral("history_visits"))),
                        .namePath = QStringLiteral("url"),
                        .timeKey = QStringLiteral("visit_time"),
                        .timeUnit = 1,
                        .dbNumber = QStringLiteral("row_id"),
                        .dbTitle = QStringLiteral("title")}},
                      iconName, kSafariEpochOffset, progress);

    if (getDBInfo(safariLocalStorePath(), QStringLiteral("select * from origins;"), rows, progress)) {
        // A row may name any path: only files inside the storage folder are Safari's to list (and erase).
        const QString folder = safariLocalStoreFolder();
        QList<Row> inside;
        // The rows are filtered before records are made from them, so the items and their total
        // cover only the paths that passed.
        for (const Row &row : rows)
            if (TraceFiles::isInside(folder, Service::handlleStringToString(row.value(QStringLiteral("path")))))
                inside.append(row);
        auto [items, total] =
            getCategoryInfoList(inside, BowserList::DownloadFile, iconName, QStringLiteral("path"),
                                QStringLiteral("visit_time"), 1, kSafariEpochOffset, QStringLiteral("id"));
        // The records were made as DownloadFile and take the local storage kind here, to agree
        // with the kind they are handed over as. as_const keeps the loop from detaching the list;
        // the records are still changed through their references.
        for (const DetailInfoRef &item : std::as_const(items))
            item->kind = itemKind(BowserList::LocalStore);
        handData(category, items, total, BowserList::LocalStore);
    }

    const QString downloadPath = safariDownloadPath();
    if (QFileInfo::exists(downloadPath)) {
        QVariantList entries;
        // The optional is tested before it is read. A missing or damaged list, or one of another
        // shape, leaves entries empty, and the code below then hands on two empty lists.
        if (const auto plist = PropertyList::readFile(downloadPath);
            plist && plist->typeId() == QMetaType::QVariantMap) {
            const QVariant list = plist->toMap().value(QStringLiteral("DownloadHistory"));
            if (list.typeId() == QMetaType::QVariantList)
                entries = list.toList();
        }
        QList<DetailInfoRef> history;
        QList<DetailInfoRef> files;
        qint64 filesTotal = 0;
        for (const QVariant &element : entries) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap entry = element.toMap();
            const QVariant pathValue = entry.value(QStringLiteral("DownloadEntryPath"));
            // The stored type is tested because QVariant would otherwise convert other types, such
            // as a number, to text. An entry without a path still gets its history record, with an
            // empty title.
            const bool hasPath = pathValue.typeId() == QMetaType::QString;
            const QString storedPath = hasPath ? pathValue.toString() : QString();
            const QVariant finished = entry.value(QStringLiteral("DownloadEntryDateFinishedKey"));
            // A download without a finish date is dated by the moment of the scan.
            const QDateTime date =
                finished.typeId() == QMetaType::QDateTime ? finished.toDateTime() : QDateTime::currentDateTimeUtc();
            const QVariant identifier = entry.value(QStringLiteral("DownloadEntryIdentifier"));
            // History and files are numbered separately. If the second of three entries has lost
            // its file, the third has index 2 in the history but 1 among the files.
            const qint64 findex = history.size();
            history.append(DetailInfo::make(
                {.state = 0,
                 .findex = findex,
                 .title = storedPath,
                 .icon = icon,
                 .size = 512,
                 .kind = DetailKind::PrivacyFile,
                 .date = date,
                 .url = scanrecords::emptyPathURL(),
                 .description = QString(),
                 .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                 .id = identifier.typeId() == QMetaType::QString ? identifier.toString() : QString()}));
            if (!hasPath)
                continue;
            // The file tests and the address need the expanded path, since the file system does
            // not know "~". The title keeps the path as Safari stored it.
            const QString path = expandedHome(storedPath);
            const auto facts = TraceFiles::facts(path);
            // facts is tested first, as the later conditions read through it. A failed test drops
            // only the file item; the history record made above stays, so a download whose file
            // was moved is still listed.
            if (!facts || !facts->isRegular || !TraceFiles::isRecordedFile(path) || !TraceFiles::isDeletable(path))
                continue;
            const qint64 fileIndex = files.size();
            // Files count with their real size, unlike the history records at a flat 512 each.
            // Both kinds of item therefore need their own total.
            filesTotal += facts->size;
            files.append(DetailInfo::make({.state = 0,
                                           .findex = fileIndex,
                                           .title = storedPath,
                                           .icon = icon,
                                           .size = facts->size,
                                           .kind = DetailKind::PrivacyDownloadFile,
                                           .date = date,
                                           .url = QUrl::fromLocalFile(path),
                                           .description = storedPath,
                                           .childrenInfos = ChildrenInfos(fileIndex, fileIndex, 0, 0)}));
        }
        handData(category, history, 512 * history.size(), BowserList::Download);
        handData(category, files, filesTotal, BowserList::DownloadFile);
    }

    // One reading of the store: a store that changes meanwhile cannot shift the list under us.
    const QList<HTTPCookie> cookies =
        CookieStore::sharedCookieStorageForGroupContainerIdentifier(QStringLiteral("Cookies"))->cookies();
    QList<DetailInfoRef> cookieItems;
    // Taken once before the loop, so all cookies without an expiry date share the same date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const HTTPCookie &cookie : cookies) {
        const qint64 findex = cookieItems.size();
        // The date shown is the expiry, which may lie in the future. The id joins domain, path and
        // name because these three together tell one cookie from another: a site may set the same
        // name for two paths.
        cookieItems.append(DetailInfo::make({.state = 0,
                                             .findex = findex,
                                             .title = cookie.domain,
                                             .icon = icon,
                                             .size = 512,
                                             .kind = DetailKind::PrivacyFile,
                                             .date = cookie.expiresDate.value_or(now),
                                             .url = scanrecords::emptyPathURL(),
                                             .description = QString(),
                                             .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                                             .id = traceKey({cookie.domain, cookie.path, cookie.name})}));
    }
    // The flat 512 must match the size set in the records: four cookies give 2048.
    handData(category, cookieItems, 512 * cookieItems.size(), BowserList::Cookie);
    return category;
}
