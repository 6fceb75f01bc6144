// Erasing Firefox's traces from its default profile.
#include "engines/privacy/FirefoxLogins.h"
#include "engines/privacy/PrivacyErasing.h"

#include <QFileInfo>

using namespace privacyerasing;
using BowserList = PrivacyInfos::BowserList;

namespace {

// After visits or downloads went (each key's first guard names its page):
// the pages that no visit, bookmark, keyword or annotation names any more go too, with their address-bar input, page
// metadata, origins and favicons; the pages that stay count only the visits
// left. Firefox's own "Clear history" does so.
bool tidyHistory(SQLiteUtil &db, bool favicons)
{
    // A step that must succeed: a false result ends the chain of && below, so no later statement
    // runs after a failure.
    auto must = [&](const QString &sql, const QList<SQLiteUtil::Parameter> &parameters = {}) {
        return db.run(sql, parameters).ok;
    };
    // A table or column this version lacks leaves that part out.
    auto may = [&](const QString &sql) {
        // Only a statement that could not be prepared is forgiven. One that was prepared and then
        // failed, on a full disk for example, still fails the whole tidying.
        const SQLiteUtil::Ran ran = db.run(sql);
        return ran.ok || !ran.prepared;
    };
    // The pages the erased rows belonged to. The primary key together with "or ignore" keeps each
    // page once: three erased visits to page 7 leave the single row 7.
    if (!must(QStringLiteral("create temp table zt_pages(id integer primary key);")))
        return false;
    // A page number that is no number fails the erase, as a bound one would.
    if (!must(QStringLiteral("insert or ignore into temp.zt_pages select ifnull(v0, '') from temp.zt_erased;")))
        return false;
    // A page stays while anything still names it; a table this profile
    // lacks names nothing.
    QString unnamed;
    // Each table found adds one condition, such as "and not exists (select 1 from moz_bookmarks
    // where fk = moz_places.id)". The table is looked for first because the statement that takes
    // these conditions must succeed, and naming a missing table would make it fail.
    for (const auto &[table, column] :
         {std::pair{"moz_bookmarks", "fk"}, std::pair{"moz_keywords", "place_id"}, std::pair{"moz_annos", "place_id"}})
        if (db.hasTable(QLatin1String(table)))
            unnamed += QStringLiteral(" and not exists (select 1 from %1 where %2 = moz_places.id)").arg(table, column);
    // The doomed pages are written down before anything is deleted, with url and origin_id,
    // because the later steps need both after the moz_places rows are gone. Origins follow the
    // pages, as their check looks for pages still using them. The updates reach only the survivors
    // among zt_pages: a page with 5 visits of which 2 were erased gets visit_count 3, and one kept
    // by a bookmark with no visits left gets 0 and a null last_visit_date.
    bool ok = must(QStringLiteral("create temp table zt_gone as select id, url, origin_id from moz_places"
                                  " where id in (select id from temp.zt_pages)"
                                  " and not exists (select 1 from moz_historyvisits where place_id = moz_places.id)%1;")
                       .arg(unnamed))
        && may(QStringLiteral("delete from moz_inputhistory where place_id in (select id from temp.zt_gone);"))
        && may(QStringLiteral("delete from moz_places_metadata where place_id in (select id from temp.zt_gone)"
                              " or referrer_place_id in (select id from temp.zt_gone);"))
        && must(QStringLiteral("delete from moz_places where id in (select id from temp.zt_gone);"))
        && may(QStringLiteral("delete from moz_origins where id in (select origin_id from temp.zt_gone)"
                              " and not exists (select 1 from moz_places where origin_id = moz_origins.id);"))
        && may(QStringLiteral("update moz_places set"
                              " visit_count = (select count(*) from moz_historyvisits where place_id = moz_places.id),"
                              " last_visit_date = (select max(visit_date) from moz_historyvisits"
                              " where place_id = moz_places.id) where id in (select id from temp.zt_pages);"))
        && may(QStringLiteral("update moz_places set recalc_frecency = 1 where id in (select id from temp.zt_pages);"));
    // Favicons sit in a second, attached database and are found by page address, not by page
    // number.
    if (ok && favicons) {
        // The icons of the doomed pages are noted before their links are deleted, since the links
        // are the way to find them. An icon goes only when no link to it is left, so one shared
        // with a page that stays is kept.
        ok = must(QStringLiteral("create temp table zt_icons as select icon_id as id from favicons.moz_icons_to_pages"
                                 " where page_id in (select id from favicons.moz_pages_w_icons"
                                 " where page_url in (select url from temp.zt_gone));"))
            && must(QStringLiteral("delete from favicons.moz_icons_to_pages where page_id in"
                                   " (select id from favicons.moz_pages_w_icons"
                                   " where page_url in (select url from temp.zt_gone));"))
            && must(QStringLiteral("delete from favicons.moz_pages_w_icons"
                                   " where page_url in (select url from temp.zt_gone);"))
            && must(QStringLiteral("delete from favicons.moz_icons where id in (select id from temp.zt_icons)"
                                   " and id not in (select icon_id from favicons.moz_icons_to_pages);"))
            && must(QStringLiteral("drop table temp.zt_icons;"));
    }
    // Temporary tables live as long as the connection, so they are dropped here to let the same
    // names be created again on it.
    return ok && must(QStringLiteral("drop table temp.zt_gone;")) && must(QStringLiteral("drop table temp.zt_pages;"));
}

// The saved logins: read once, edited in memory, written once by the one
// replacing road.
void eraseLogins(DetailInfo &group, bool whole, Tally &tally)
{
    // The callback turns the file's old content into its new content and the matched items;
    // nullopt means there is no edit to make.
    rewriteList(
        PrivacyInfos::firefoxLoginPath(), whole, tally, [&](const QByteArray &content) -> std::optional<ListEdit> {
            // Content that does not parse gives no edit, so it is not replaced by a list built
            // from nothing.
            auto root = FirefoxLogins::parse(content);
            if (!root)
                return std::nullopt;
            const QJsonArray logins = FirefoxLogins::logins(*root);
            // One key for each entry, in file order and with a place even for an entry without a
            // usable id: the match is made on these keys and then applied to the logins by kept().
            QList<std::optional<qint64>> keys;
            for (const QJsonValue &entry : logins)
                keys.append(FirefoxLogins::entryId(entry));
            EntryMatch match =
                matchEntries<qint64>(group, whole, keys, [](const DetailInfo &item) { return integerId(item.id); });
            // Item by item, no match means there is nothing to change. A whole erase goes on, even
            // when no entry matched a listed item.
            if (match.items.isEmpty() && !whole)
                return std::nullopt;
            // Only the "logins" member is replaced; the other members of the root object are
            // written back as they were parsed.
            root->insert(QStringLiteral("logins"), match.kept(logins));
            // The match is moved out last, after kept() has used it.
            return ListEdit{FirefoxLogins::bytes(*root), std::move(match)};
        });
}

// Without a profile the path stays empty instead of becoming "/favicons.sqlite" at the top of the
// disk.
QString faviconsPath()
{
    const QString profile = PrivacyInfos::getFireFoxPath();
    return profile.isEmpty() ? QString() : profile + QStringLiteral("/favicons.sqlite");
}

// Says for one kind where its traces lie and what must go with them. eraseCategory gets this
// function and carries the plans out.
KindPlan firefoxPlan(BowserList kind)
{
    const auto identity = PrivacyInfos::firefoxRows(kind);
    switch (kind) {
    case BowserList::Visit: {
        KindPlan plan = databaseRows({PrivacyInfos::firefoxHistoryPath()}, identity, true);
        plan.attachPath = faviconsPath();
        plan.attachName = QStringLiteral("favicons");
        plan.tidy = [](SQLiteUtil &db) {
            // Whether the statement could be prepared is the test, not whether it found a row: an
            // existing but empty moz_icons still counts, while a missing table or attachment turns
            // the favicon steps off.
            const bool favicons = db.run(QStringLiteral("select 1 from favicons.moz_icons limit 1;")).prepared;
            return tidyHistory(db, favicons);
        };
        return plan;
    }
    case BowserList::Download: {
        // A download is its file address and the details kept for the same page.
        KindPlan plan = databaseRows({PrivacyInfos::firefoxHistoryPath()}, identity, true);
        // Here the set put in for %1 is compared with place_id, so it has to hold page numbers.
        // Only the metadata annotations go; an annotation of another name stays and, through the
        // moz_annos check in tidyHistory, keeps its page.
        plan.companions = {{QStringLiteral("delete from moz_annos where place_id in %1 and anno_attribute_id in"
                                           " (select id from moz_anno_attributes where name = 'downloads/metaData');"),
                            1}};
        // The download's page, when nothing else names it, goes with it.
        plan.tidy = [](SQLiteUtil &db) {
            const bool favicons = db.run(QStringLiteral("select 1 from favicons.moz_icons limit 1;")).prepared;
            return tidyHistory(db, favicons);
        };
        // Needed as for visits: the tidying may remove pages, and their icons are in this other
        // file.
        plan.attachPath = faviconsPath();
        plan.attachName = QStringLiteral("favicons");
        return plan;
    }
    case BowserList::KeyWord:
    case BowserList::Auto: {
        // Both kinds live in the same form history file. What separates them is the row identity
        // that firefoxRows gives for the kind.
        KindPlan plan = databaseRows({PrivacyInfos::firefoxAutoPath()}, identity, false);
        plan.companions = {{QStringLiteral("delete from moz_history_to_sources where history_id in %1;"), 0}};
        return plan;
    }
    case BowserList::Cookie: return databaseRows({PrivacyInfos::firefoxCookiesPath()}, identity, false);
    case BowserList::Login: {
        // Logins are kept in a JSON file, so no row plan fits and eraseLogins does the work
        // itself.
        KindPlan plan;
        plan.store = KindPlan::Store::Custom;
        plan.custom = eraseLogins;
        return plan;
    }
    case BowserList::DownloadFile: return downloadedFiles();
    case BowserList::LocalStore: return storageFiles(PrivacyInfos::firefoxLocalStorePath());
    }
    // Reached only by a value outside the enumeration, as each kind returns above.
    return {};
}

} // namespace

PrivacyFolderInfo::Erased PrivacyFolderInfo::cleanFirefox(CategoryInfo &category)
{
    // The lock check is handed over as a function, not as a result, so it can be asked again while
    // the erase goes on.
    return eraseCategory(category, firefoxPlan, &PrivacyInfos::firefoxRunning);
}
