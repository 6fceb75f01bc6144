#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "engines/privacy/BrowserRows.h"
#include "engines/privacy/SQLiteUtil.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <utility>

// The browsers' traces as records: the eight kinds, the browser category
// with one group per kind, the conversion of database rows into items, the
// browsers' file locations and the three listings. Class-level members only.
class PrivacyInfos
{
public:
    PrivacyInfos() = delete;

    enum class BowserList { Visit, Download, DownloadFile, KeyWord, Cookie, Login, Auto, LocalStore };

    // The kind title ("Visit History", ...).
    static QString rawValue(BowserList kind);
    // The kind of an exact title; nothing for any other text.
    static std::optional<BowserList> fromRawValue(const QString &title);
    // The eight titles in kind order.
    static QStringList allValue();

    using Row = SQLiteUtil::Row;
    // (path, size): accepted for the scanner calling shape; the listings never call it.
    using Progress = std::function<void(const QString &, qint64)>;

    // Reads every row of one SELECT from a database, opened read-only.
    // False when the database could not be opened or closed (`object` is
    // then untouched); a statement that fails just gives fewer rows.
    static bool getDBInfo(const QString &path, const QString &sql, QList<Row> &object, const Progress &progress = {});

    // Rows of one kind -> item records and their total size.
    // `dbNumber` names the identifying column; for Login and Auto it may name
    // several, separated by ",", and the item's id is then a trace key of
    // their values (see traceKey).
    static std::pair<QList<DetailInfoRef>, qint64>
    getCategoryInfoList(const QList<Row> &category, BowserList cateType, const QString &detailIcon,
                        const QString &namePath, const QString &timeKey, qint64 timeUnit, double DBRecoveTimer,
                        const QString &dbNumber, const QString &urlKey = {}, qint64 detailSize = 512,
                        const std::optional<QString> &dbTitle = std::nullopt);

    // The path of a file a browser recorded: a file URL is decoded exactly
    // once, any other text is a path as it is. Nothing unless the result is
    // an absolute path without "." or ".." steps.
    static std::optional<QString> recordedFilePath(const QString &text);

    // A row's date: the time column (or "1" without one) read as a decimal
    // number, divided by `timeUnit`, less `DBRecoveTimer` seconds after
    // 1970-01-01 UTC. A result that is no finite date (unit 0) gives the
    // records' earliest date.
    static QDateTime dateOf(const Row &row, const QString &timeKey, qint64 timeUnit, double DBRecoveTimer);
    static QDateTime dateFromSeconds(double secondsSince1970);

    // An identity of several values (a login's origin, realm and user name)
    // carried in one text without ambiguity: a JSON array of texts.
    static QString traceKey(const QStringList &values);
    // The values of a trace key; nothing when the text is not one.
    static std::optional<QStringList> traceKeyValues(const QString &key);

    // ---- locations, from Paths::current() at each use ("" = none) ----
    // The Chrome family's profile read is that of the first browser whose
    // support folder exists: Google Chrome, then (Linux) Chromium.
    static QString chromeSupportPath();
    static QString chromeHistoryPath();
    // The first of chromeCookiePaths().
    static QString chromeCookiePath();
    // The cookie databases that exist: "Network/Cookies", then "Cookies"
    // (the "Network" one when neither exists).
    static QStringList chromeCookiePaths();
    static QString chromeLoginPath();
    static QString chromeAutoPath();
    static QString chromeLocalStorePath();

    // The Firefox profile folder, as Firefox chooses it: the default of its
    // install (installs.ini, or an "Install" section of profiles.ini), else
    // the profile profiles.ini marks Default=1 (its Path relative to the
    // profiles folder when IsRelative=1). Only when those name no existing
    // folder: the last entry of the profiles folder whose name holds
    // ".default" (listing order). "" when there is none.
    static QString getFireFoxPath();
    static QString firefoxHistoryPath();
    static QString firefoxCookiesPath();
    static QString firefoxAutoPath();
    static QString firefoxLoginPath();
    static QString firefoxLocalStorePath();

    static QString safariHistoryPath();
    static QString safariDownloadPath();
    static QString safariLocalStorePath();
    // The folder of Safari's local-storage files (that of the tracker database).
    static QString safariLocalStoreFolder();

    // How each database kind's rows are named for their erase.
    static browserrows::RowIdentity chromeRows(BowserList kind);
    static browserrows::RowIdentity firefoxRows(BowserList kind);
    static browserrows::RowIdentity safariVisitRows();

    // ---- listings: one browser category with eight groups; nothing is changed on disk ----
    static CategoryInfo getChromeInfoList(const QString &categoryTitleName, const QString &imageName,
                                          const QString &desc, const Progress &progress = {});
    static CategoryInfo getFireFoxInfoList(const QString &categoryTitleName, const QString &imageName,
                                           const QString &desc, const Progress &progress = {});
    static CategoryInfo getSafariInfoList(const QString &categoryTitleName, const QString &imageName,
                                          const QString &desc, const Progress &progress = {});

    // ---- shared by the listings ----
    // One database kind of a browser: where and how its rows are read, and
    // how they become items (the arguments of getCategoryInfoList).
    struct KindQuery {
        BowserList kind;
        QString path;
        QString sql;
        QString namePath;
        QString timeKey;
        qint64 timeUnit;
        QString dbNumber;
        QString urlKey = {};
        std::optional<QString> dbTitle = std::nullopt;
        // A column naming the page whose title and address a row shows (the
        // page's own number), where all rows of one page show the same: the
        // texts are then looked up once per page, not once per row.
        QString pageKey = {};
        // The same rows also name downloaded files in this column.
        QString filesColumn = {};
        // Further databases of the same shape whose rows join the first's.
        QStringList morePaths = {};
        // The files column holds plain paths only (a "file:" text there is
        // no file of the browser's), not file URLs.
        bool filesArePaths = false;
        // The item's title from its row, in place of the `namePath` column.
        std::function<QString(const Row &)> title = {};
        // For the files column: the size and end time of the finished
        // download a row describes; nothing for any other row.
        std::function<std::optional<std::pair<qint64, QDateTime>>(const Row &)> download = {};
    };
    // A listed row names itself again for the erase: its record's `id` holds
    // the row's number and guard values (the "row_id" and "guard_<n>"
    // columns), separated by U+001F, or as a trace key where a value holds
    // that character or the number starts with "[", and its `id2` the
    // database it was read from.
    // Together: the database, the number and the guards; nothing for a
    // record that names no row.
    static std::optional<QStringList> listedRow(const DetailInfo &item);
    // The same for the i-th record a group's unmade rows would make, without
    // making it; nothing when they are not listed traces.
    static std::optional<QStringList> listedRow(const DetailRows &rows, qsizetype i);
    // The same for every row of a group's unmade rows, in order, as the
    // listing keeps them: the row's position, its database and its key's
    // values (number, then guards) as UTF-8 texts, valid during the call
    // only. Rows that name no row are passed over.
    using ListedKey = std::function<void(qsizetype i, const QString &database, std::span<const QByteArrayView> values)>;
    static void eachListedRow(const DetailRows &rows, const ListedKey &each);
    // Reads each kind's rows and attaches its items; a database that cannot
    // be read leaves its kind's group empty. A database the running browser
    // holds is not waited for again in the same listing, and its groups are
    // marked held by the browser.
    static void listDatabaseKinds(CategoryInfo &category, const QList<KindQuery> &queries, const QString &detailIcon,
                                  double DBRecoveTimer, const Progress &progress);
    // Whether the listing found the group's database held by the running
    // browser: its items could not be read (the group lists nothing, or only
    // what other files gave), and the screen tells the browser is running.
    static bool isHeldByBrowser(const DetailInfo &group);
    static void markHeldByBrowser(CategoryInfo &category, BowserList kind);
    // A group the erase left whole because the browser ran when its turn
    // came (it started after the listing): its items stay listed, and it
    // counts as held by the browser until the next listing.
    static void markRunningAtErase(DetailInfo &group);
    static bool wasRunningAtErase(const DetailInfo &group);
    // A group whose database another program (a sync or backup tool, an
    // sqlite3 shell) held through the erase's wait, without the browser's
    // lock: what stayed of it is in use, not changed. The next erase tries
    // it again (its rows are still checked against the listing).
    static void markInUseAtErase(DetailInfo &group);
    static bool wasInUseAtErase(const DetailInfo &group);
    // A group of which a write or removal was refused by the disk (a
    // read-only or full disk, no permission, an input/output error): what
    // stayed of it was not erased, for that reason (its errno), and did not
    // change. The next erase tries it again.
    static void markFailedAtErase(DetailInfo &group, int error);
    static std::optional<int> failedAtErase(const DetailInfo &group);
    // Forgets what the last erase left of the group in use or not written.
    static void clearLeftAtErase(DetailInfo &group);
    // Whether the group's database could not be read or written because
    // something held it (any of the above).
    static bool isHeld(const DetailInfo &group);
    // Every kind of the browser: it runs, and reading its files now would
    // wait for it or catch them half written.
    static void markAllHeldByBrowser(CategoryInfo &category);

    // The folder browsers download into; a downloaded file is offered only
    // below it.
    static QString downloadFolder();
    // Whether Chrome (its support folder's "SingletonLock") or Firefox (its
    // profile's "lock") runs now.
    static bool chromeRunning();
    static bool firefoxRunning();

    // The record kind the screens show for an item of a trace kind.
    static DetailKind itemKind(BowserList kind);

    // The empty browser category: eight unchecked groups in kind order.
    static CategoryInfo categorySkeleton(const QString &title, const QString &image, const QString &desc);
    // Attaches one kind's items and total to its group of the category.
    static void handData(CategoryInfo &category, const QList<DetailInfoRef> &details, qint64 totalSize,
                         BowserList kind);
    // The same with the items left as rows, made when they are needed.
    static void handRows(CategoryInfo &category, const QExplicitlySharedDataPointer<const DetailRows> &rows,
                         BowserList kind);
    // The item records of a storage folder's direct entries (hidden ones and
    // names holding `skipName` left out); folders weigh their contents when
    // `folderContents`, else 0.
    static std::pair<QList<DetailInfoRef>, qint64> storageEntries(const QString &folder, const QString &skipName,
                                                                  bool folderContents);
};
