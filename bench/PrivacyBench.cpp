// zentidy-bench privacy HOME [--generate ROWS] [--erase KIND|all]: runs the
// privacy scan on HOME (read as a Linux home: Chrome in
// .config/google-chrome/Default, Firefox in .mozilla/firefox) and prints one
// JSON line with the traces found per browser and kind and the time the scan
// took. With --generate, first writes a Chrome and a Firefox profile of ROWS
// visits each into HOME; it refuses when either profile folder already
// exists, so no real profile is touched. With --erase, then erases every
// listed trace of the named kinds (a kind title or its short name, several
// separated by ","; all: every kind of every browser) through the privacy
// clean the window uses, and prints a second line with what it erased per
// browser and kind and the time the erase took.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/PrivacyService.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

namespace {

bool run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "privacy: %s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

// Creates a database and fills it: `schema`, then `rows` times `insert` with
// the row number bound to every "?1".
bool makeDatabase(const QString &path, const char *schema, const char *insert, qint64 rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = run(db, "pragma journal_mode = wal; pragma synchronous = off; begin;") && run(db, schema);
    sqlite3_stmt *stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK;
    for (qint64 i = 0; ok && i < rows; ++i) {
        sqlite3_bind_int64(stmt, 1, i);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    ok = ok && run(db, "commit;");
    sqlite3_close(db);
    return ok;
}

bool generate(const Paths &paths, qint64 rows)
{
    const QString chrome = paths.path(Paths::Location::ChromeProfile);
    const QString firefox = paths.path(Paths::Location::FirefoxProfiles) + QStringLiteral("/bench.default-release");
    if (QFileInfo::exists(chrome) || QFileInfo::exists(paths.path(Paths::Location::FirefoxProfiles))) {
        std::fprintf(stderr, "privacy: %s already holds a browser profile; not generating\n", qPrintable(paths.home()));
        return false;
    }
    // A thousand pages, visited in turn; the columns the browsers' own
    // tables have that the listing reads and the erase keeps consistent.
    return makeDatabase(chrome + QStringLiteral("/History"),
                        "create table urls(id integer primary key autoincrement, url longvarchar, title longvarchar,"
                        "  visit_count integer default 0 not null, typed_count integer default 0 not null,"
                        "  last_visit_time integer not null default 0, hidden integer default 0 not null);"
                        "create table visits(id integer primary key autoincrement, url integer not null,"
                        "  visit_time integer not null, from_visit integer, transition integer default 0 not null);"
                        "create index visits_url_index on visits (url);"
                        "create table visit_source(id integer primary key, source integer not null);"
                        "create table downloads(id integer primary key, target_path longvarchar not null,"
                        "  start_time integer not null, received_bytes integer not null, total_bytes integer not null,"
                        "  state integer not null, end_time integer not null);"
                        "create table keyword_search_terms(keyword_id integer not null, url_id integer not null,"
                        "  term longvarchar not null, normalized_term longvarchar not null);",
                        "insert into visits(url, visit_time) values(?1 % 1000 + 1, 13350000000000000 + ?1 * 25000000);",
                        rows)
        && makeDatabase(chrome + QStringLiteral("/History"), "",
                        "insert into urls(url, title, visit_count) "
                        "values('https://site' || ?1 || '.test/page', 'Page ' || ?1, 1);",
                        1000)
        && makeDatabase(chrome + QStringLiteral("/Cookies"),
                        "create table cookies(creation_utc integer not null, host_key text not null,"
                        "  top_frame_site_key text not null default '', name text not null,"
                        "  value text not null default '', path text not null default '/');",
                        "insert into cookies(creation_utc, host_key, name) "
                        "values(13350000000000000 + ?1, '.site' || ?1 || '.test', 'id');",
                        rows / 100)
        && makeDatabase(firefox + QStringLiteral("/places.sqlite"),
                        "create table moz_origins(id integer primary key, prefix text not null, host text not null,"
                        "  frecency integer not null default 0, unique (prefix, host));"
                        "create table moz_places(id integer primary key, url longvarchar, title longvarchar,"
                        "  visit_count integer default 0, last_visit_date integer, foreign_count integer default 0"
                        "  not null, origin_id integer references moz_origins(id));"
                        "create table moz_historyvisits(id integer primary key, from_visit integer, place_id integer,"
                        "  visit_date integer, visit_type integer);"
                        "create index moz_historyvisits_placedateindex on moz_historyvisits (place_id, visit_date);"
                        "create table moz_bookmarks(id integer primary key, type integer, fk integer default null,"
                        "  parent integer, position integer, title longvarchar);"
                        "create table moz_keywords(id integer primary key autoincrement, keyword text unique,"
                        "  place_id integer, post_data text);"
                        "create table moz_anno_attributes(id integer primary key, name varchar(32) unique not null);"
                        "create table moz_annos(id integer primary key, place_id integer not null,"
                        "  anno_attribute_id integer, content longvarchar, dateAdded integer default 0);",
                        "insert into moz_historyvisits(place_id, visit_date, visit_type) "
                        "values(?1 % 1000 + 1, 1700000000000000 + ?1 * 25000000, 1);",
                        rows)
        && makeDatabase(firefox + QStringLiteral("/places.sqlite"), "",
                        "insert into moz_places(url, title, "
                        "last_visit_date, visit_count) values('https://site' || ?1 || '.test/', 'Site ' || ?1, "
                        "1700000000000000, 1);",
                        1000);
}

// The kinds named by an --erase argument: titles or short names, "," between.
std::optional<QSet<QString>> kindsToErase(const QString &argument)
{
    static const QList<std::pair<const char *, PrivacyInfos::BowserList>> names{
        {"Visit", PrivacyInfos::BowserList::Visit},
        {"Download", PrivacyInfos::BowserList::Download},
        {"DownloadFile", PrivacyInfos::BowserList::DownloadFile},
        {"KeyWord", PrivacyInfos::BowserList::KeyWord},
        {"Cookie", PrivacyInfos::BowserList::Cookie},
        {"Login", PrivacyInfos::BowserList::Login},
        {"Auto", PrivacyInfos::BowserList::Auto},
        {"LocalStore", PrivacyInfos::BowserList::LocalStore}};
    QSet<QString> titles;
    if (argument == QLatin1String("all")) {
        for (const QString &title : PrivacyInfos::allValue())
            titles.insert(title);
        return titles;
    }
    for (const QString &part : argument.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        std::optional<QString> title;
        if (PrivacyInfos::fromRawValue(name))
            title = name;
        for (const auto &[shortName, kind] : names)
            if (name.compare(QLatin1String(shortName), Qt::CaseInsensitive) == 0)
                title = PrivacyInfos::rawValue(kind);
        if (!title)
            return std::nullopt;
        titles.insert(*title);
    }
    if (titles.isEmpty())
        return std::nullopt;
    return titles;
}

// Ticks every listed trace of the kinds, as the window's check boxes would.
void tick(FeatureInfo &feature, const QSet<QString> &titles)
{
    for (CategoryInfo &category : feature.categoryInfo) {
        int ticked = 0;
        for (const DetailInfoRef &group : std::as_const(category.details)) {
            if (!titles.contains(group->title) || !group->hasChildren())
                continue;
            // Traces not made yet take the kind's mark when they are.
            for (const DetailInfoRef &item : std::as_const(group->children))
                item->state = 1;
            group->state = 1;
            ++ticked;
        }
        category.state = ticked == 0 ? 0 : (ticked == category.details.size() ? 1 : -1);
    }
}

QMap<QString, QMap<QString, qint64>> counts(const FeatureInfo &feature)
{
    QMap<QString, QMap<QString, qint64>> result;
    for (const CategoryInfo &category : feature.categoryInfo)
        for (const DetailInfoRef &group : category.details)
            result[category.title][group->title] = group->childCount();
    return result;
}

int privacyBench(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: zentidy-bench privacy HOME [--generate ROWS] [--erase KIND|all]\n");
        return 2;
    }
    const qsizetype eraseAt = arguments.indexOf(QStringLiteral("--erase"));
    std::optional<QSet<QString>> erase;
    if (eraseAt > 0) {
        erase = kindsToErase(arguments.value(eraseAt + 1));
        if (!erase) {
            std::fprintf(stderr,
                         "privacy: --erase takes kind titles or short names (Visit, Download, "
                         "DownloadFile, KeyWord, Cookie, Login, Auto, LocalStore), or all\n");
            return 2;
        }
    }
    const QString home = QDir(arguments.first()).absolutePath();
    const qsizetype generateAt = arguments.indexOf(QStringLiteral("--generate"));
    const Paths paths(Paths::Table::Linux, QString(), home, QString());
    if (generateAt > 0) {
        const qint64 rows = arguments.value(generateAt + 1).toLongLong();
        if (rows <= 0 || !generate(paths, rows))
            return 1;
    }
    Paths::setCurrentForTesting(&paths);

    FeatureInfo feature;
    feature.finder = 10;
    std::optional<FeatureInfo> result;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    PrivacyService::scanPrivacy(
        feature, QStringLiteral("pro"), {}, {}, {},
        [&](const FeatureInfo &f, qint64) {
            result = f;
            loop.quit();
        },
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
    if (!result)
        loop.exec();
    const qint64 elapsedMs = timer.elapsed();

    QJsonArray browsers;
    qint64 traces = 0;
    qint64 bytes = 0;
    for (const CategoryInfo &category : result->categoryInfo) {
        QJsonObject kinds;
        for (const DetailInfoRef &group : category.details) {
            kinds.insert(group->title, qint64(group->childCount()));
            traces += group->childCount();
        }
        bytes += category.size;
        browsers.append(QJsonObject{{"title", category.title}, {"size", category.size}, {"traces", kinds}});
    }
    const QJsonObject line{{"command", "privacy"}, {"home", home},   {"browsers", browsers},
                           {"traces", traces},     {"bytes", bytes}, {"ms", elapsedMs}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    if (!erase)
        return 0;

    FeatureInfo listed = *result;
    tick(listed, *erase);
    const auto before = counts(listed);
    std::optional<std::pair<qint64, int>> erased;
    QElapsedTimer eraseTimer;
    eraseTimer.start();
    PrivacyService::cleanBrowser(listed, {}, [&](qint64 size, int count) {
        erased = std::pair{size, count};
        loop.quit();
    });
    const qint64 eraseMs = eraseTimer.elapsed();
    if (!erased)
        loop.exec();
    const auto after = counts(listed);
    QJsonArray erasedBrowsers;
    for (auto browser = before.cbegin(); browser != before.cend(); ++browser) {
        QJsonObject kinds;
        for (auto kind = browser->cbegin(); kind != browser->cend(); ++kind)
            if (erase->contains(kind.key()))
                kinds.insert(kind.key(), *kind - after.value(browser.key()).value(kind.key()));
        erasedBrowsers.append(QJsonObject{{"title", browser.key()}, {"erased", kinds}});
    }
    const QJsonObject eraseLine{{"command", "privacy --erase"},
                                {"browsers", erasedBrowsers},
                                {"traces", erased->second},
                                {"bytes", erased->first},
                                {"ms", eraseMs}};
    std::printf("%s\n", QJsonDocument(eraseLine).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("privacy", "HOME [--generate ROWS] [--erase KIND|all]", privacyBench);

} // namespace
