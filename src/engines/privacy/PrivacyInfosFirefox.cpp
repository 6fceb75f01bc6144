// Firefox's default profile as a browser category.
#include "engines/privacy/PrivacyInfos.h"

#include "engines/privacy/BrowserRows.h"
#include "engines/privacy/FirefoxLogins.h"
#include "engines/privacy/TraceFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using BowserList = PrivacyInfos::BowserList;

// The search bar keeps what was searched in the form history under this field.
const QString kSearchBarField = QStringLiteral("searchbar-history");

} // namespace

// Gives the table, number column and guard columns that name a listed Firefox row again. As the
// guards become part of each row's key, a change to their number or order also changes what the
// key's values mean by position.
browserrows::RowIdentity PrivacyInfos::firefoxRows(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit:
        return {QStringLiteral("moz_historyvisits"), QStringLiteral("id"), {"place_id", "visit_date"}};
    // The identity is that of the annotation holding the file address. A page can have several
    // annotations, so the attribute number is a guard beside the page number, and the content ties
    // the key to this very address.
    case BowserList::Download:
        return {QStringLiteral("moz_annos"), QStringLiteral("id"), {"place_id", "anno_attribute_id", "content"}};
    // Searches and form entries lie in one table and are parted only by fieldname. With that field
    // as a guard, the key of a search does not match a form entry that has the same value.
    case BowserList::KeyWord:
    case BowserList::Auto: return {QStringLiteral("moz_formhistory"), QStringLiteral("id"), {"fieldname", "value"}};
    case BowserList::Cookie: return {QStringLiteral("moz_cookies"), QStringLiteral("id"), {"host", "name", "path"}};
    // No table stands behind these: logins are read from a JSON file, downloaded files from the
    // content of the download rows, and local storage from disk.
    case BowserList::DownloadFile:
    case BowserList::Login:
    case BowserList::LocalStore: break;
    }
    return {};
}

CategoryInfo PrivacyInfos::getFireFoxInfoList(const QString &categoryTitleName, const QString &imageName,
                                              const QString &desc, const Progress &progress)
{
    CategoryInfo category = categorySkeleton(categoryTitleName, imageName, desc);
    // This returns before any profile path is asked for, so neither the databases nor the login
    // file are read while Firefox runs.
    if (firefoxRunning()) {
        markAllHeldByBrowser(category);
        return category;
    }
    const QString icon = QStringLiteral("firefox");
    const QString places = firefoxHistoryPath();
    // Two queries read this file, one with fieldname equal to the search bar's field and one with
    // it different, so no row is listed both as a search and as a form entry.
    const QString forms = firefoxAutoPath();
    const qint64 micro = 1000000; // microseconds since 1970
    // For downloads the alias has to be a, the file address row; m is the same table joined again
    // for the details, and its row may be absent. Statements that also have a %2 get both values
    // in one arg call, which fills the places in a single pass.
    auto key = [](BowserList kind, const QString &alias) { return browserrows::keyColumns(firefoxRows(kind), alias); };
    const QString rowId = QStringLiteral("row_id");
    // A download is titled by its file's name.
    auto fileName = [](const Row &row) {
        // For example, an address that leads to /home/u/report.pdf gives the title report.pdf. If
        // no path can be taken from the text, the whole text is the title, so the row still shows
        // something.
        const QString content = row.value(QStringLiteral("content"));
        const auto path = recordedFilePath(content);
        return path ? QFileInfo(*path).fileName() : content;
    };
    // The details Firefox keeps beside the file address: a finished download
    // ("state" 1) of "fileSize" bytes, ended at "endTime" (milliseconds).
    auto download = [](const Row &row) -> std::optional<std::pair<qint64, QDateTime>> {
        // Empty or broken JSON, and the empty meta of a download without details, give an empty
        // object. Its values are undefined, fail the number tests below and end as "not finished".
        const QJsonObject meta = QJsonDocument::fromJson(row.value(QStringLiteral("meta")).toUtf8()).object();
        const QJsonValue state = meta.value(QStringLiteral("state"));
        const QJsonValue size = meta.value(QStringLiteral("fileSize"));
        const QJsonValue end = meta.value(QStringLiteral("endTime"));
        // Only JSON numbers pass: a state written as the string "1" is refused. toInteger also
        // answers 0 for a fraction, so a state of 1.5 does not count as 1.
        if (!state.isDouble() || state.toInteger() != 1 || !size.isDouble() || !end.isDouble())
            return std::nullopt;
        // With state 1, fileSize 2048 and endTime 1700000000000, the result is 2048 bytes and
        // 2023-11-14 22:13:20 UTC.
        return std::pair{size.toInteger(), dateFromSeconds(end.toDouble() / 1000.0)};
    };
    // Visits carry page_id, so the reader takes a page's title and address from its first row and
    // reuses them for the later ones. The left join keeps downloads that have no details; an inner
    // join would drop them from the list. Setting a title or download function, or a files column,
    // makes the reader keep whole rows besides the records. The offset is 0 because these times
    // already start in 1970.
    listDatabaseKinds(
        category,
        {{.kind = BowserList::Visit,
          .path = places,
          .sql = QStringLiteral("select %1, p.id as page_id, p.url as url, p.title as title, "
                                "v.visit_date as visit_date "
                                "from moz_historyvisits v inner join moz_places p on v.place_id = p.id "
                                "order by p.id, v.visit_date desc;")
                     .arg(key(BowserList::Visit, QStringLiteral("v"))),
          .namePath = QStringLiteral("url"),
          .timeKey = QStringLiteral("visit_date"),
          .timeUnit = micro,
          .dbNumber = rowId,
          .pageKey = QStringLiteral("page_id")},
         // One row per download: its file address, with the details of the same page beside it.
         {.kind = BowserList::Download,
          .path = places,
          .sql = QStringLiteral("select %1, a.content as content, a.dateAdded as dateAdded, m.content as meta "
                                "from moz_annos a inner join moz_anno_attributes n on a.anno_attribute_id = n.id "
                                "left join moz_annos m on m.place_id = a.place_id and m.anno_attribute_id = "
                                "(select id from moz_anno_attributes where name = 'downloads/metaData') "
                                "where n.name = 'downloads/destinationFileURI' order by a.dateAdded desc;")
                     .arg(key(BowserList::Download, QStringLiteral("a"))),
          .namePath = QStringLiteral("content"),
          .timeKey = QStringLiteral("dateAdded"),
          .timeUnit = micro,
          .dbNumber = rowId,
          .filesColumn = QStringLiteral("content"),
          .title = fileName,
          .download = download},
         {.kind = BowserList::KeyWord,
          .path = forms,
          .sql = QStringLiteral("select %1, f.value as value, f.firstUsed as firstUsed from moz_formhistory f "
                                "where f.fieldname = '%2' order by f.id;")
                     .arg(key(BowserList::KeyWord, QStringLiteral("f")), kSearchBarField),
          .namePath = QStringLiteral("value"),
          .timeKey = QStringLiteral("firstUsed"),
          .timeUnit = micro,
          .dbNumber = rowId},
         {.kind = BowserList::Cookie,
          .path = firefoxCookiesPath(),
          .sql = QStringLiteral("select %1, c.host as host, c.creationTime as creationTime from moz_cookies c "
                                "order by c.id;")
                     .arg(key(BowserList::Cookie, QStringLiteral("c"))),
          .namePath = QStringLiteral("host"),
          .timeKey = QStringLiteral("creationTime"),
          .timeUnit = micro,
          .dbNumber = rowId},
         {.kind = BowserList::Auto,
          .path = forms,
          .sql = QStringLiteral("select %1, f.fieldname as fieldname, f.firstUsed as firstUsed from moz_formhistory f "
                                "where f.fieldname <> '%2' order by f.id;")
                     .arg(key(BowserList::Auto, QStringLiteral("f")), kSearchBarField),
          .namePath = QStringLiteral("fieldname"),
          .timeKey = QStringLiteral("firstUsed"),
          .timeUnit = micro,
          .dbNumber = rowId}},
        icon, 0, progress);

    const QString loginPath = firefoxLoginPath();
    if (QFileInfo::exists(loginPath)) {
        const auto root = FirefoxLogins::read(loginPath);
        // A file that cannot be read counts as one without logins: the loop does nothing and an
        // empty list with a total of 0 is handed on.
        const QJsonArray logins = root ? FirefoxLogins::logins(*root) : QJsonArray();
        QList<DetailInfoRef> items;
        const ImageRef image = TraceFiles::bundleImage(icon);
        for (const QJsonValue &value : logins) {
            const auto id = FirefoxLogins::entryId(value);
            // The number becomes the record's id below. An entry without one could not be named
            // again later, so it is left out.
            if (!id)
                continue;
            const QJsonObject entry = value.toObject();
            // Logins of a site's own password prompt have no form address.
            QString title = entry.value(QStringLiteral("formSubmitURL")).toString();
            if (title.isEmpty())
                title = entry.value(QStringLiteral("hostname")).toString();
            const QJsonValue created = entry.value(QStringLiteral("timeCreated"));
            // A missing time counts as 1 millisecond, which dates the login 1970-01-01
            // 00:00:00.001 UTC.
            const double ms = created.isDouble() ? created.toDouble() : 1.0;
            // The index is taken from the list being built, not from the position in the file, so
            // skipped entries leave no gaps: if the second of three logins has no id, the others
            // get 0 and 1.
            const qint64 findex = items.size();
            items.append(DetailInfo::make({.state = 0,
                                           .findex = findex,
                                           .title = title,
                                           .icon = image,
                                           .size = 512,
                                           .kind = DetailKind::PrivacyFile,
                                           .date = dateFromSeconds(ms / 1000.0),
                                           .url = scanrecords::emptyPathURL(),
                                           .description = title,
                                           .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                                           .id = QString::number(*id)}));
        }
        // The factor must equal the size given to each record above, or the total would not match
        // its items: three logins make 1536.
        handData(category, items, 512 * items.size(), BowserList::Login);
    }

    const QString localStore = firefoxLocalStorePath();
    if (QFileInfo::exists(localStore) && !SQLiteUtil::instance().stopRequested()) {
        auto [items, total] = storageEntries(localStore, QString(), true);
        handData(category, items, total, BowserList::LocalStore);
    }
    return category;
}
