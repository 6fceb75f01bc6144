// zentidy-bench privacy HOME [--generate ROWS]: runs the privacy scan on HOME
// (read as a Linux home: Chrome in .config/google-chrome/Default, Firefox in
// .mozilla/firefox) and prints one JSON line with the traces found per
// browser and kind and the time the scan took. With --generate, first writes
// a Chrome and a Firefox profile of ROWS visits each into HOME; it refuses
// when either profile folder already exists, so no real profile is touched.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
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

#include <sqlite3.h>

#include <cstdio>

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
        std::fprintf(stderr, "privacy: %s already holds a browser profile; not generating\n",
                     qPrintable(paths.home()));
        return false;
    }
    // A thousand pages, visited in turn.
    return makeDatabase(chrome + QStringLiteral("/History"),
                        "create table urls(id integer primary key, url text, title text);"
                        "create table visits(id integer primary key, url integer, visit_time integer);"
                        "create table downloads(id integer primary key, target_path text, start_time integer);"
                        "create table keyword_search_terms(keyword_id integer, url_id integer, term text);",
                        "insert into visits(url, visit_time) values(?1 % 1000 + 1, 13350000000000000 + ?1 * 25000000);",
                        rows)
           && makeDatabase(chrome + QStringLiteral("/History"), "", "insert into urls(url, title) "
                           "values('https://site' || ?1 || '.test/page', 'Page ' || ?1);", 1000)
           && makeDatabase(chrome + QStringLiteral("/Cookies"),
                           "create table cookies(creation_utc integer, host_key text, name text);",
                           "insert into cookies values(13350000000000000 + ?1, '.site' || ?1 || '.test', 'id');",
                           rows / 100)
           && makeDatabase(firefox + QStringLiteral("/places.sqlite"),
                           "create table moz_places(id integer primary key, url text, title text, last_visit_date integer);"
                           "create table moz_historyvisits(id integer primary key, place_id integer, visit_date integer);"
                           "create table moz_anno_attributes(id integer primary key, name text);"
                           "create table moz_annos(id integer primary key, place_id integer, anno_attribute_id integer,"
                           "  content text, dateAdded integer);"
                           "create table moz_keywords(id integer primary key, keyword text, place_id integer);",
                           "insert into moz_historyvisits(place_id, visit_date) values(?1 % 1000 + 1, 1700000000000000 + ?1 * 25000000);",
                           rows)
           && makeDatabase(firefox + QStringLiteral("/places.sqlite"), "", "insert into moz_places(url, title, last_visit_date) "
                           "values('https://site' || ?1 || '.test/', 'Site ' || ?1, 1700000000000000);",
                           1000);
}

int privacyBench(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: zentidy-bench privacy HOME [--generate ROWS]\n");
        return 2;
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
            kinds.insert(group->title, qint64(group->children.size()));
            traces += group->children.size();
        }
        bytes += category.size;
        browsers.append(QJsonObject{{"title", category.title}, {"size", category.size}, {"traces", kinds}});
    }
    const QJsonObject line{{"command", "privacy"}, {"home", home},       {"browsers", browsers},
                           {"traces", traces},      {"bytes", bytes},    {"ms", elapsedMs}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("privacy", "HOME [--generate ROWS]", privacyBench);

} // namespace
