/*
 * Finds the files in which Chrome, Firefox and Safari keep their traces, and turns what they hold
 * into the groups and items of a category. categorySkeleton makes one empty group per kind;
 * listDatabaseKinds then reads each kind's databases through the single shared SQLiteUtil and
 * hands the records to the matching group. Groups are found by their title, which is the text
 * rawValue gives for the kind, so the skeleton has to exist before anything is handed over or
 * marked. A group's id carries no identity but its state: held by a browser, in use, or failed at
 * the erase. The path functions return an empty string when the folder they build on is unknown.
 */
#include "engines/privacy/PrivacyInfos.h"

#include "core/SeenStat.h"
#include "core/Service.h"
#include "engines/privacy/PrivacyRowStore.h"
#include "engines/privacy/TraceFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace {

using BowserList = PrivacyInfos::BowserList;
using privacyrows::dateFromMs;
using privacyrows::leadingNumber;
using privacyrows::msFromSeconds;
using privacyrows::rowKeyValues;
using privacyrows::webAddress;

// The order here is the order of the groups in a category and of the titles in allValue. A kind
// missing from this list gets no group and is not recognised by fromRawValue.
constexpr BowserList kKinds[] = {BowserList::Visit,   BowserList::Download,  BowserList::DownloadFile,
                                 BowserList::KeyWord, BowserList::Cookie,    BowserList::Login,
                                 BowserList::Auto,    BowserList::LocalStore};

std::optional<QString> column(const PrivacyInfos::Row &row, const QString &name)
{
    return row.find(name);
}

// Lets callers pass a QString. Characters outside Latin-1 are lost in the conversion, which does
// not matter for digits, signs and points, and the temporary bytes live until the call returns.
double leadingNumber(const QString &text)
{
    return leadingNumber(QByteArrayView(text.toLatin1()));
}

QString resolvedEntry(const QString &folder, const QString &name)
{
    // The browsers' own names are those of a case-insensitive file system
    // ("cookies" for "Cookies"): take the entry that matches ignoring case.
    const QString exact = folder + QLatin1Char('/') + name;
    // The exact name wins, so on a case-sensitive disk that holds both "Cookies" and "cookies" the
    // one asked for is taken.
    if (QFileInfo::exists(exact))
        return exact;
    // Hidden entries are included. When nothing matches, the exact path is still returned, so the
    // caller gets the path of a missing file and not an empty string.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    return exact;
}

// Without this test an unknown folder would turn "History" into "/History" at the top of the disk.
QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : resolvedEntry(folder, name);
}

// The sections of a Firefox ini file in file order, each with its keys.
// Firefox writes plain "key=value" lines: no quoting, escapes or lists, so
// values (paths with commas or "%") are taken exactly as they stand.
using IniSection = std::pair<QString, QHash<QString, QString>>;

QList<IniSection> readIni(const QString &path)
{
    QList<IniSection> sections;
    QFile file(path);
    // A file that is missing or cannot be opened reads like an empty one: no sections.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return sections;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also takes the carriage return that a line with a Windows ending keeps after
        // the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Each header starts a new entry, so two sections of the same name stay apart and keep
        // their order.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        // The first "=" splits the line: "Path=a=b" gives the key "Path" and the value "a=b". A
        // line that starts with "=" has no key and is dropped, as is a key before the first
        // section. A key repeated within a section keeps its last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !sections.isEmpty())
            sections.last().second.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

// A profile folder named in an ini file: relative to the profiles folder
// unless it is absolute; nothing when no such folder exists.
QString profileFolder(const QString &profiles, const QString &named, bool relative)
{
    // An empty name would otherwise resolve to the profiles folder itself, which exists and would
    // be taken for a profile.
    if (named.isEmpty())
        return {};
    // With relative set, even a name that starts with "/" is put below the profiles folder;
    // without it, the leading "/" decides.
    const QString folder =
        relative || !named.startsWith(QLatin1Char('/')) ? profiles + QLatin1Char('/') + named : named;
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

// The profile Firefox starts with: the default of its install (installs.ini,
// or an "Install" section of profiles.ini), else the profile marked
// Default=1. With several installs the first listed whose folder exists is taken.
QString iniDefaultProfile(const QString &profiles)
{
    // Both files are read up front; a missing one simply adds no candidates to the searches below.
    const QList<IniSection> installs = readIni(profiles + QStringLiteral("/installs.ini"));
    const QList<IniSection> listed = readIni(profiles + QStringLiteral("/profiles.ini"));
    // An install names its folder under "Default" without saying whether it is relative, so
    // profileFolder decides by the leading "/". An install whose folder is gone is passed over for
    // the next.
    for (const auto &[name, keys] : installs)
        if (const QString folder = profileFolder(profiles, keys.value(QStringLiteral("Default")), false);
            !folder.isEmpty())
            return folder;
    // The section name only has to begin with "Install"; what follows differs from one install to
    // another.
    for (const auto &[name, keys] : listed)
        if (name.startsWith(QLatin1String("Install")))
            if (const QString folder = profileFolder(profiles, keys.value(QStringLiteral("Default")), false);
                !folder.isEmpty())
                return folder;
    // The first profile marked as default settles it: if its folder is missing the result is empty
    // and no later profile is tried. A missing IsRelative counts as "1".
    for (const auto &[name, keys] : listed)
        if (name.startsWith(QLatin1String("Profile")) && keys.value(QStringLiteral("Default")) == QLatin1String("1"))
            return profileFolder(profiles, keys.value(QStringLiteral("Path")),
                                 keys.value(QStringLiteral("IsRelative"), QStringLiteral("1")) == QLatin1String("1"));
    return {};
}

} // namespace

// ---- kinds ----

QString PrivacyInfos::rawValue(BowserList kind)
{
    // These texts are keys as well as titles. Groups are looked up by them and the image names of
    // the groups are built from them, so a changed text must be changed wherever it is compared.
    switch (kind) {
    case BowserList::Visit: return QStringLiteral("Visit History");
    case BowserList::Download: return QStringLiteral("Downloads History");
    case BowserList::DownloadFile: return QStringLiteral("Downloaded Files");
    case BowserList::KeyWord: return QStringLiteral("Search History");
    case BowserList::Cookie: return QStringLiteral("Cookies");
    case BowserList::Login: return QStringLiteral("Login History");
    case BowserList::Auto: return QStringLiteral("Auto Fill History");
    case BowserList::LocalStore: return QStringLiteral("HTML5 Local Storage");
    }
    return {};
}

std::optional<PrivacyInfos::BowserList> PrivacyInfos::fromRawValue(const QString &title)
{
    // The whole title has to match, case included; an unknown one gives nullopt.
    for (BowserList kind : kKinds)
        if (rawValue(kind) == title)
            return kind;
    return std::nullopt;
}

QStringList PrivacyInfos::allValue()
{
    QStringList titles;
    for (BowserList kind : kKinds)
        titles.append(rawValue(kind));
    return titles;
}

// ---- rows ----

bool PrivacyInfos::getDBInfo(const QString &path, const QString &sql, QList<Row> &object, const Progress &progress)
{
    Q_UNUSED(progress);
    SQLiteUtil &db = SQLiteUtil::instance();
    // When the file cannot be opened, object keeps what it held before.
    if (!db.openDB(path, SQLiteUtil::Access::ReadOnly))
        return false;
    // Earlier rows in object are replaced, not added to. The result returned is what closing the
    // database reports.
    object = db.queryDBData(sql);
    return db.closeDB(path, true);
}

// Takes a plain absolute path or a "file:" address and gives one clean absolute path, or nothing
// when the text could mean some other place.
std::optional<QString> PrivacyInfos::recordedFilePath(const QString &text)
{
    QString path = text;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
            return std::nullopt;
        path = url.toLocalFile(); // its escapes decoded, once
    }
    // The path must already be in its simplest form. "/a/../b", "/a//b" and "/a/" are refused
    // rather than repaired, so two accepted paths can be compared as plain text.
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return std::nullopt;
    return path;
}

QDateTime PrivacyInfos::dateFromSeconds(double secondsSince1970)
{
    return dateFromMs(msFromSeconds(secondsSince1970));
}

QDateTime PrivacyInfos::dateOf(const Row &row, const QString &timeKey, qint64 timeUnit, double DBRecoveTimer)
{
    // A missing time column counts as the text "1". The number is divided by the unit and moved by
    // the offset: "5000000" with unit 1000000 and offset 2 gives 5 - 2 = 3 seconds after the start
    // of 1970.
    const QString text = column(row, timeKey).value_or(QStringLiteral("1"));
    return dateFromSeconds(leadingNumber(text) / double(timeUnit) - DBRecoveTimer);
}

// Packs several column values into one id. JSON keeps the borders between them: "a,b" and "c"
// become ["a,b","c"], while "a" and "b,c" become ["a","b,c"], which a plain comma could not tell
// apart. The compact form gives equal values equal text.
QString PrivacyInfos::traceKey(const QStringList &values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The way back from traceKey. Only an array made wholly of strings is accepted, and since "[]"
// gives an empty list rather than nullopt, callers that need a fixed number of values must check
// the size.
std::optional<QStringList> PrivacyInfos::traceKeyValues(const QString &key)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(key.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList values;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        values.append(v.toString());
    }
    return values;
}

// Makes one item per usable row and returns the items with the sum of their sizes. The column
// names are arguments, so the same code serves databases that name their columns differently.
std::pair<QList<DetailInfoRef>, qint64>
PrivacyInfos::getCategoryInfoList(const QList<Row> &category, BowserList cateType, const QString &detailIcon,
                                  const QString &namePath, const QString &timeKey, qint64 timeUnit,
                                  double DBRecoveTimer, const QString &dbNumber, const QString &urlKey,
                                  qint64 detailSize, const std::optional<QString> &dbTitle)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    // Fetched once and shared by all items of the call.
    const ImageRef icon = TraceFiles::bundleImage(detailIcon);
    const QString kindTitle = rawValue(cateType);

    // Pages are visited many times: their address and title are parsed and
    // kept once, and every visit's record shares them.
    QHash<QString, QUrl> addresses;
    QSet<QString> texts;
    auto address = [&](const QString &text) {
        auto it = addresses.constFind(text);
        if (it == addresses.constEnd())
            it = addresses.insert(text, webAddress(text));
        return *it;
    };
    // Returns the copy kept in the set, so equal texts from many rows share one buffer through
    // QString's implicit sharing.
    auto shared = [&](const QString &text) {
        auto it = texts.constFind(text);
        if (it == texts.constEnd())
            it = texts.insert(text);
        return *it;
    };

    auto item = [&](QString title, qint64 size, QDateTime date, QUrl url, std::optional<QString> id) {
        // The index is the item's place in the list, not the row's number, so skipped rows leave
        // no gaps.
        const qint64 findex = list.size();
        list.append(DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = std::move(title),
                                      .icon = icon,
                                      .size = size,
                                      .kind = DetailKind::PrivacyFile,
                                      .date = std::move(date),
                                      .url = std::move(url),
                                      .description = kindTitle,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                                      .id = std::move(id)}));
    };

    for (const Row &row : category) {
        switch (cateType) {
        case BowserList::Visit: {
            QString title = row.value(dbTitle.value_or(QStringLiteral("title")));
            // A page without a title is listed by its address.
            if (title.isEmpty())
                title = row.value(namePath);
            total += detailSize;
            item(shared(title), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer), address(row.value(namePath)),
                 column(row, dbNumber));
            break;
        }
        case BowserList::KeyWord: {
            QString title = row.value(namePath);
            // An empty search text still gets an item that the user can see and check.
            if (title.isEmpty())
                title = QStringLiteral("Unknown");
            total += detailSize;
            item(shared(title), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer), address(row.value(urlKey)),
                 column(row, dbNumber));
            break;
        }
        case BowserList::DownloadFile: {
            // The break leaves the switch, not the loop: this row gives no item and adds nothing
            // to the total, and the next row follows.
            const auto recorded = recordedFilePath(row.value(namePath));
            if (!recorded)
                break;
            const QString &path = *recorded;
            const auto facts = TraceFiles::facts(path);
            // Only the regular file the row names: the eraser removes nothing else.
            if (!facts || !facts->isRegular || !TraceFiles::isRecordedFile(path) || !TraceFiles::isDeletable(path))
                break;
            // The size is the file's own on disk; detailSize serves the kinds that are rows.
            total += facts->size;
            // No id is given, as the file is identified by its local address.
            item(QFileInfo(path).fileName(), facts->size,
                 facts->modified.isValid() ? facts->modified : QDateTime::currentDateTimeUtc(),
                 QUrl::fromLocalFile(path), std::nullopt);
            break;
        }
        case BowserList::Download:
        case BowserList::Cookie:
        case BowserList::Login:
        case BowserList::Auto:
        case BowserList::LocalStore: {
            std::optional<QString> id;
            // dbNumber may name several columns. For Login or Auto, "a,b" with the values "x" and
            // "y" gives the id ["x","y"], while a single column gives its plain text. The other
            // kinds here take dbNumber as one column name, without splitting it.
            const QStringList columns = dbNumber.split(QLatin1Char(','));
            if ((cateType == BowserList::Login || cateType == BowserList::Auto) && columns.size() > 1) {
                QStringList values;
                for (const QString &name : columns)
                    values.append(row.value(name));
                id = traceKey(values);
            } else if (cateType == BowserList::Login || cateType == BowserList::Auto) {
                id = row.value(dbNumber);
            } else {
                id = column(row, dbNumber);
            }
            total += detailSize;
            item(shared(row.value(namePath)), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer),
                 scanrecords::emptyPathURL(), std::move(id));
            break;
        }
        }
    }
    return {list, total};
}

// ---- category shape ----

CategoryInfo PrivacyInfos::categorySkeleton(const QString &title, const QString &image, const QString &desc)
{
    // Each kind gets its group even when nothing is found later, because handTotals and the
    // marking functions fill existing groups and do not add any.
    QList<DetailInfoRef> groups;
    // Taken once, so all groups carry the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (BowserList kind : kKinds) {
        const qint64 findex = groups.size();
        const QString kindTitle = rawValue(kind);
        groups.append(DetailInfo::make({.state = 0,
                                        .findex = findex,
                                        .title = kindTitle,
                                        .icon = TraceFiles::bundleImage(QStringLiteral("Private_") + kindTitle),
                                        .size = 0,
                                        .kind = DetailKind::PrivacyFile,
                                        .date = now,
                                        .url = scanrecords::emptyPathURL(),
                                        .description = kindTitle,
                                        .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
    }
    return CategoryInfo(0, 0, title, image, std::nullopt, 0, desc, CategoryKind::Clean, groups);
}

// Chooses the item type by kind: visits and searches have their own, downloaded files and local
// storage share one, and the other four fall to the default.
DetailKind PrivacyInfos::itemKind(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit: return DetailKind::PrivacyHistory;
    case BowserList::KeyWord: return DetailKind::PrivacySearch;
    case BowserList::DownloadFile:
    case BowserList::LocalStore: return DetailKind::PrivacyDownloadFile;
    default: return DetailKind::PrivacyFile;
    }
}

std::optional<QStringList> PrivacyInfos::listedRow(const DetailInfo &item)
{
    // Both parts are needed to rebuild the row's key values; an item with only one of them names
    // no row.
    if (!item.id || !item.id2)
        return std::nullopt;
    return rowKeyValues(*item.id, *item.id2);
}

namespace {

// A browser stamps a download's end just after its last write to the file,
// and some disks keep times to the second or two only.
constexpr qint64 kDownloadEndSlackMs = 2000;

// The downloaded files the rows name that are still the files downloaded:
// below the download folder, reached without a link, of the size the row
// gives and last written no earlier than the download's end.
std::pair<QList<DetailInfoRef>, qint64> downloadedFiles(const QList<PrivacyInfos::Row> &rows,
                                                        const PrivacyInfos::KindQuery &q)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    const QString downloads = PrivacyInfos::downloadFolder();
    const QString description = PrivacyInfos::rawValue(PrivacyInfos::BowserList::DownloadFile);
    // Files already listed. A path is added only after it passes the checks, so a row that no
    // longer fits does not block a later one: if the rows say 100 and then 250 bytes and the file
    // has 250, the second row lists it.
    QSet<QString> seen;
    for (const PrivacyInfos::Row &row : rows) {
        const QString text = row.value(q.filesColumn);
        // In a column of plain paths, a text starting with "file:" is not decoded as an address;
        // the row is left out.
        if (q.filesArePaths && text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            continue;
        const auto path = PrivacyInfos::recordedFilePath(text);
        // Gives the recorded size first and the end time second. Without them nothing shows that
        // the file is still the one downloaded, so the row is skipped.
        const auto download = q.download ? q.download(row) : std::nullopt;
        if (!path || !download || seen.contains(*path))
            continue;
        const auto facts = TraceFiles::downloadedFile(downloads, *path);
        // With a recorded end of 10:00:05.5, a file written at 10:00:04 passes, because 4 + 2 = 6
        // is not before 5.5. One written at 10:00:03 reaches only 5 and is skipped, as is a file
        // of another size.
        if (!facts || facts->size != download->first || !facts->modified.isValid()
            || facts->modified.toMSecsSinceEpoch() + kDownloadEndSlackMs < download->second.toMSecsSinceEpoch()
            || !TraceFiles::isDeletable(*path))
            continue;
        seen.insert(*path);
        total += facts->size;
        const qint64 findex = list.size();
        list.append(DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = QFileInfo(*path).fileName(),
                                      .icon = TraceFiles::effectiveIcon(*path),
                                      .size = facts->size,
                                      .kind = DetailKind::PrivacyDownloadFile,
                                      .date = facts->modified,
                                      .url = QUrl::fromLocalFile(*path),
                                      .description = description,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
        // What the clean checks again before the file goes.
        list.last()->seen = SeenStat::of(Service::encodeFileName(*path));
    }
    return {list, total};
}

} // namespace

void PrivacyInfos::listDatabaseKinds(CategoryInfo &category, const QList<KindQuery> &queries, const QString &detailIcon,
                                     double DBRecoveTimer, const Progress &progress)
{
    Q_UNUSED(progress);
    SQLiteUtil &db = SQLiteUtil::instance();
    // Each further statement on a held file would wait the busy timeout again.
    QSet<QString> held;
    for (const KindQuery &q : queries) {
        // A stop asked for between two kinds ends the listing here; the groups already filled keep
        // their content.
        if (db.stopRequested())
            break;
        // One collector for the whole kind, so rows from several databases end up in one group.
        privacyrows::KindRecords records(q, detailIcon, DBRecoveTimer);
        bool read = false;
        bool busy = false;
        for (const QString &path : QStringList{q.path} + q.morePaths) {
            // The file was found busy for an earlier kind. This kind is treated as held at once,
            // without opening the file again.
            if (held.contains(path)) {
                busy = true;
                continue;
            }
            if (db.openDB(path, SQLiteUtil::Access::ReadOnly)) {
                records.read(path);
                // closeDB stands first on purpose: with read on the left, the || would skip
                // closing the second database once the first had been read. One good read is
                // enough to set the flag.
                read = db.closeDB(path, true) || read;
            }
            // Asked after a failed open as well as after a read, as the file may be held at either
            // point.
            if (db.wasBusy()) {
                held.insert(path);
                busy = true;
            }
        }
        if (busy) {
            // The downloaded files are derived from the same rows, so their group is held together
            // with this one.
            markHeldByBrowser(category, q.kind);
            if (!q.filesColumn.isEmpty())
                markHeldByBrowser(category, BowserList::DownloadFile);
        }
        // A kind read in part (one of its databases held) lists nothing:
        // the screen tells it is in use, and nothing of it is erased.
        if (!read || busy || db.wasStopped())
            continue;
        const QExplicitlySharedDataPointer<const DetailRows> traces = records.finish();
        // Two ways to fill a group: the rows are handed over unmade, to become items later, or the
        // items are made now. Both weigh each trace at the nominal 512, so 10 traces count 5120.
        if (records.keepsRecordsUnmade())
            handRows(category, traces, q.kind);
        else
            handData(category, traces->make(0), 512 * traces->count(), q.kind);
        // The rows read for the downloads serve a second time here, to find the files themselves.
        if (!q.filesColumn.isEmpty()) {
            auto [files, filesTotal] = downloadedFiles(records.rows(), q);
            handData(category, files, filesTotal, BowserList::DownloadFile);
        }
    }
}

namespace {

// Groups carry no id of their own; these mark a group the browser held,
// when listed or when erased.
const QString kHeldByBrowser = QStringLiteral("held by the running browser");
// Set by the erase, where kHeldByBrowser is set by the listing. The texts must differ from one
// another, since the checks below compare the whole id.
const QString kRunningAtErase = QStringLiteral("held by the browser running at the erase");
const QString kInUseAtErase = QStringLiteral("held by another program at the erase");
// Followed by the errno of the refusal.
const QString kFailedAtErase = QStringLiteral("not written at the erase: ");

} // namespace

// True for either moment, the listing or the erase; wasRunningAtErase tells the second one apart.
bool PrivacyInfos::isHeldByBrowser(const DetailInfo &group)
{
    return group.id == kHeldByBrowser || group.id == kRunningAtErase;
}

void PrivacyInfos::markRunningAtErase(DetailInfo &group)
{
    // There is one id per group, so this replaces any earlier mark and the last one set is the one
    // seen.
    group.id = kRunningAtErase;
}

bool PrivacyInfos::wasRunningAtErase(const DetailInfo &group)
{
    return group.id == kRunningAtErase;
}

void PrivacyInfos::markInUseAtErase(DetailInfo &group)
{
    group.id = kInUseAtErase;
}

bool PrivacyInfos::wasInUseAtErase(const DetailInfo &group)
{
    return group.id == kInUseAtErase;
}

void PrivacyInfos::markFailedAtErase(DetailInfo &group, int error)
{
    // The number is appended to the prefix, to be read back by failedAtErase: error 28 gives an id
    // ending in ": 28".
    group.id = kFailedAtErase + QString::number(error);
}

std::optional<int> PrivacyInfos::failedAtErase(const DetailInfo &group)
{
    if (!group.id || !group.id->startsWith(kFailedAtErase))
        return std::nullopt;
    // Tells an unreadable number from a real 0, as toInt returns 0 for both. An id with the prefix
    // but no number after it gives nullopt.
    bool ok = false;
    const int error = group.id->mid(kFailedAtErase.size()).toInt(&ok);
    return ok ? std::optional(error) : std::nullopt;
}

void PrivacyInfos::clearLeftAtErase(DetailInfo &group)
{
    // Takes away only the marks for a file in use or a failed write. Both browser marks stay. The
    // optional is tested for being present, so a recorded error of 0 is cleared too.
    if (group.id == kInUseAtErase || failedAtErase(group))
        group.id.reset();
}

// Covers a running browser and another program holding the file, but not a failed write.
bool PrivacyInfos::isHeld(const DetailInfo &group)
{
    return isHeldByBrowser(group) || wasInUseAtErase(group);
}

void PrivacyInfos::markHeldByBrowser(CategoryInfo &category, BowserList kind)
{
    const QString title = rawValue(kind);
    // The record behind the reference is changed, not the list; as_const keeps the loop from
    // detaching the list into a copy.
    for (const DetailInfoRef &group : std::as_const(category.details))
        if (group->title == title)
            group->id = kHeldByBrowser;
}

void PrivacyInfos::markAllHeldByBrowser(CategoryInfo &category)
{
    // Besides the mark, every group loses its made and unmade items and all its totals, so nothing
    // read before stays listed or counted.
    for (const DetailInfoRef &group : std::as_const(category.details)) {
        group->id = kHeldByBrowser;
        group->children.clear();
        group->unmadeChildren.reset();
        group->size = 0;
        group->childrenInfos.totalSize = 0;
        group->childrenInfos.totalNumber = 0;
    }
}

QString PrivacyInfos::downloadFolder()
{
    return Paths::current().path(Paths::Location::Downloads);
}

bool PrivacyInfos::chromeRunning()
{
    const QString support = chromeSupportPath();
    // The lock lies in the support folder, above the profiles. Without that folder's path the
    // answer is no, instead of a look at "/SingletonLock".
    return !support.isEmpty() && TraceFiles::browserRunning(support + QStringLiteral("/SingletonLock"));
}

bool PrivacyInfos::firefoxRunning()
{
    const QString profile = getFireFoxPath();
    // Here the lock lies in the profile folder, so the answer concerns the profile that
    // getFireFoxPath chooses.
    return !profile.isEmpty() && TraceFiles::browserRunning(profile + QStringLiteral("/lock"));
}

namespace {

// The kind's group in the category, its totals set for `count` items
// weighing `totalSize`; null when the category has no such group.
DetailInfo *handTotals(CategoryInfo &category, PrivacyInfos::BowserList kind, qsizetype count, qint64 totalSize)
{
    const QString title = PrivacyInfos::rawValue(kind);
    for (const DetailInfoRef &group : std::as_const(category.details)) {
        if (group->title != title)
            continue;
        // The size is kept both in childrenInfos and in the group itself; the two are set together
        // so that they agree.
        group->childrenInfos.totalSize = totalSize;
        group->childrenInfos.totalNumber = count;
        group->size = totalSize;
        return group.get();
    }
    return nullptr;
}

} // namespace

void PrivacyInfos::handData(CategoryInfo &category, const QList<DetailInfoRef> &details, qint64 totalSize,
                            BowserList kind)
{
    // A group shows either made items or unmade rows. Handing over items drops the rows, and a
    // category without this group is left unchanged.
    if (DetailInfo *group = handTotals(category, kind, details.size(), totalSize)) {
        group->children = details;
        group->unmadeChildren.reset();
    }
}

void PrivacyInfos::handRows(CategoryInfo &category, const QExplicitlySharedDataPointer<const DetailRows> &rows,
                            BowserList kind)
{
    if (DetailInfo *group = handTotals(category, kind, rows->count(), 512 * rows->count())) {
        group->children.clear();
        // No rows means a null pointer, not an empty set, so a pointer that is set stands for at
        // least one trace.
        group->unmadeChildren = rows->count() > 0 ? rows : QExplicitlySharedDataPointer<const DetailRows>();
    }
}

// Lists the direct entries of a storage folder, one item each, with the sum of their sizes. It
// goes no deeper than the first level.
std::pair<QList<DetailInfoRef>, qint64> PrivacyInfos::storageEntries(const QString &folder, const QString &skipName,
                                                                     bool folderContents)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    if (folder.isEmpty())
        return {list, total};
    const QString description = rawValue(BowserList::LocalStore);
    // A storage folder that is a link leads elsewhere: nothing there is the browser's.
    if (!TraceFiles::isRealFolder(folder))
        return {list, total};
    // Hidden entries are skipped, like the platform's enumerator does.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // Any name that contains skipName is left out, so "StorageTracker.db" also hides
        // "StorageTracker.db-wal" and "StorageTracker.db-shm".
        if (!skipName.isEmpty() && name.contains(skipName))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const auto facts = TraceFiles::facts(path);
        // An entry that vanished since the folder was read, or one that may not be deleted, is not
        // offered.
        if (!facts || !TraceFiles::isDeletable(path))
            continue;
        // A folder is weighed only when folderContents asks for it; otherwise it is still listed,
        // but with size 0.
        const qint64 size = facts->isDirectory ? (folderContents ? TraceFiles::folderSize(path) : 0) : facts->size;
        total += size;
        const qint64 findex = list.size();
        list.append(
            DetailInfo::make({.state = 0,
                              .findex = findex,
                              .title = name,
                              .icon = TraceFiles::effectiveIcon(path),
                              .size = size,
                              .kind = DetailKind::PrivacyDownloadFile,
                              .date = facts->modified.isValid() ? facts->modified : QDateTime::currentDateTimeUtc(),
                              .url = QUrl::fromLocalFile(path),
                              .description = description,
                              .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
    }
    return {list, total};
}

// ---- locations ----

namespace {

// Which browser of the Chrome family is read: the first whose support
// folder exists (Google Chrome, then Chromium), else the first.
qsizetype chromeBrowser()
{
    // The result is an index, used for the support paths and the profile paths alike, so Paths
    // must give both lists in the same browser order.
    const QStringList supports = Paths::current().paths(Paths::Location::ChromeSupport);
    for (qsizetype i = 0; i < supports.size(); ++i)
        if (QFileInfo(supports[i]).isDir())
            return i;
    return 0;
}

QString chromeProfile()
{
    const QStringList profiles = Paths::current().paths(Paths::Location::ChromeProfile);
    const qsizetype i = chromeBrowser();
    // The index can be 0 with an empty list, so it is checked before use and an empty path is
    // returned then.
    return i < profiles.size() ? profiles[i] : QString();
}

} // namespace

QString PrivacyInfos::chromeSupportPath()
{
    // Read afresh on each call, so the answer follows a browser folder that appears or disappears
    // while the program runs.
    const QStringList supports = Paths::current().paths(Paths::Location::ChromeSupport);
    const qsizetype i = chromeBrowser();
    return i < supports.size() ? supports[i] : QString();
}

QString PrivacyInfos::chromeHistoryPath()
{
    return inFolder(chromeProfile(), QStringLiteral("History"));
}

QString PrivacyInfos::chromeCookiePath()
{
    // The first of the paths, which is the one in "Network" when both files exist.
    const QStringList paths = chromeCookiePaths();
    return paths.isEmpty() ? QString() : paths.first();
}

QStringList PrivacyInfos::chromeCookiePaths()
{
    const QString profile = chromeProfile();
    if (profile.isEmpty())
        return {};
    // Since 2021 Chrome keeps them in "Network"; a profile moved from an older
    // version may hold both files.
    const QString network = inFolder(profile + QStringLiteral("/Network"), QStringLiteral("Cookies"));
    // The lower-case name is resolved by inFolder to whatever spelling the disk holds.
    const QString old = inFolder(profile, QStringLiteral("cookies"));
    QStringList paths;
    for (const QString &path : {network, old})
        if (QFileInfo(path).isFile())
            paths.append(path);
    // With neither file present the newer place is still returned, so a caller has one path to try
    // and sees it fail to open.
    return paths.isEmpty() ? QStringList{network} : paths;
}

QString PrivacyInfos::chromeLoginPath()
{
    // On a case-sensitive disk the name "Login Data" is found through the case-blind search in
    // resolvedEntry.
    return inFolder(chromeProfile(), QStringLiteral("login Data"));
}

QString PrivacyInfos::chromeAutoPath()
{
    return inFolder(chromeProfile(), QStringLiteral("Web Data"));
}

QString PrivacyInfos::chromeLocalStorePath()
{
    return inFolder(chromeProfile(), QStringLiteral("Local Storage"));
}

// The profile named by the ini files comes first; the search by folder name serves when they give
// none or name a folder that is gone.
QString PrivacyInfos::getFireFoxPath()
{
    const QString profiles = Paths::current().path(Paths::Location::FirefoxProfiles);
    if (profiles.isEmpty())
        return {};
    if (const QString chosen = iniDefaultProfile(profiles); !chosen.isEmpty())
        return chosen;
    // Without a profile named by Firefox's own files.
    QString result;
    // The directory's own order, as the platform's enumerator gives it; the last match wins.
    const QStringList names =
        QDir(profiles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Both "x.default" and "x.default-release" match. If no name does, the result stays empty, and
    // the paths built on it stay empty too.
    for (const QString &name : names)
        if (name.contains(QStringLiteral(".default")))
            result = profiles + QLatin1Char('/') + name;
    return result;
}

QString PrivacyInfos::firefoxHistoryPath()
{
    // Each of these calls finds the profile again, reading the ini files anew, and an empty
    // profile passes through inFolder as an empty path.
    return inFolder(getFireFoxPath(), QStringLiteral("places.sqlite"));
}
QString PrivacyInfos::firefoxCookiesPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("cookies.sqlite"));
}
QString PrivacyInfos::firefoxAutoPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("formhistory.sqlite"));
}
QString PrivacyInfos::firefoxLoginPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("logins.json"));
}

QString PrivacyInfos::firefoxLocalStorePath()
{
    const QString profile = getFireFoxPath();
    // The path is joined without looking at the disk, so the folder may not exist; storageEntries
    // then lists nothing.
    return profile.isEmpty() ? QString() : profile + QStringLiteral("/storage/default");
}

QString PrivacyInfos::safariHistoryPath()
{
    // An unknown Safari folder gives an empty path here and in the functions that follow.
    return inFolder(Paths::current().path(Paths::Location::Safari), QStringLiteral("History.db"));
}

QString PrivacyInfos::safariDownloadPath()
{
    return inFolder(Paths::current().path(Paths::Location::Safari), QStringLiteral("Downloads.plist"));
}

QString PrivacyInfos::safariLocalStoreFolder()
{
    const QString safari = Paths::current().path(Paths::Location::Safari);
    // Joined directly, without the case-blind search that inFolder makes.
    return safari.isEmpty() ? QString() : safari + QStringLiteral("/LocalStorage");
}

QString PrivacyInfos::safariLocalStorePath()
{
    const QString folder = safariLocalStoreFolder();
    // The tracker lies in the very folder it describes, so a listing of that folder meets it among
    // the storage files.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/StorageTracker.db");
}
