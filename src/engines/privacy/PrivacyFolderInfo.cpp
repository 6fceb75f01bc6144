#include "engines/privacy/PrivacyFolderInfo.h"

#include "core/SeenStat.h"
#include "core/Service.h"
#include "engines/privacy/PrivacyErasing.h"
#include "engines/privacy/TraceFiles.h"
#include "fs/CheckedRemoval.h"
#include "fs/CheckedReplacement.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <span>
#include <string>
#include <vector>

namespace privacyerasing {

QString itemPath(const DetailInfo &item)
{
    return Service::handleURLToString(item.url);
}

std::optional<qint64> integerId(QByteArrayView text)
{
    // Only "-?[0-9]+": from_chars alone would also stop at the first non-digit.
    const qsizetype start = text.startsWith('-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < '0' || text.at(i) > '9')
            return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<qint64> integerId(const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    const QString &text = *id;
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

namespace {

qint64 allocatedOf(const QStringList &paths)
{
    qint64 bytes = 0;
    for (const QString &path : paths)
        bytes += TraceFiles::allocatedBytes(path);
    return bytes;
}

} // namespace

QStringList databaseFiles(const QString &path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

WrittenFiles::WrittenFiles(QStringList paths) : m_paths(std::move(paths)), m_before(allocatedOf(m_paths)) {}

qint64 WrittenFiles::freed() const
{
    return std::max<qint64>(0, m_before - allocatedOf(m_paths));
}

SQLiteUtil::Parameter idParameter(const QString &id)
{
    if (const auto n = integerId(id))
        return *n;
    return id;
}

KindPlan downloadedFiles()
{
    KindPlan plan;
    plan.store = KindPlan::Store::Files;
    // Still below the download folder, and still the very file the listing
    // saw (the checked road compares it and opens no link on the way).
    const std::optional<SeenStat> downloads = SeenStat::of(Service::encodeFileName(PrivacyInfos::downloadFolder()));
    plan.removeItem = [downloads](const DetailInfo &item, Tally &tally) {
        if (!downloads || !downloads->isFolder() || !item.seen || item.seen->isFolder() || item.seen->isLink()
            || !item.seen->path.startsWith(downloads->path + '/'))
            return false;
        return tally.removed(CheckedRemoval::remove(*item.seen));
    };
    return plan;
}

KindPlan recordedFiles()
{
    KindPlan plan;
    plan.store = KindPlan::Store::Files;
    plan.removeItem = [](const DetailInfo &item, Tally &tally) {
        return tally.removed(TraceFiles::removeRecordedFile(itemPath(item)));
    };
    return plan;
}

KindPlan databaseRows(const QStringList &paths, const browserrows::RowIdentity &identity, bool deferredClose)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Database;
    for (const QString &path : paths)
        if (!path.isEmpty())
            plan.dbPaths.append(path);
    plan.identity = identity;
    plan.deferredClose = deferredClose;
    return plan;
}

bool Tally::removed(const CheckedRemoval::Result &result)
{
    freed += result.freed;
    // A refusal, not a change: the item is what was listed, and stays.
    if (result.outcome == CheckedRemoval::Outcome::Failed
        && (result.reason == CheckedRemoval::Reason::NotPermitted || result.reason == CheckedRemoval::Reason::Other))
        failed(result.error);
    return result.removed();
}

bool removeStorageEntry(const QString &root, const QString &path, const QStringList &companionSuffixes, Tally &tally)
{
    if (!tally.removed(TraceFiles::removeInside(root, path)))
        return false;
    for (const QString &suffix : companionSuffixes)
        if (!tally.removed(TraceFiles::removeCompanionInside(root, path + suffix)))
            return false;
    return true;
}

KindPlan storageFiles(const QString &root, const QStringList &companionSuffixes)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Files;
    plan.removeItem = [root, companionSuffixes](const DetailInfo &item, Tally &tally) {
        return removeStorageEntry(root, itemPath(item), companionSuffixes, tally);
    };
    return plan;
}

void countEntries(const EntryMatch &match, bool whole, Tally &tally)
{
    for (const auto &[child, entries] : match.items)
        tally.erased(*child, whole ? child->size : PrivacyFolderInfo::defaultSize * entries, entries);
}

void rewriteList(const QString &path, bool whole, Tally &tally,
                 const std::function<std::optional<ListEdit>(const QByteArray &content)> &edit)
{
    // A browser's list is a few megabytes at most; anything far larger is not one.
    constexpr qint64 kLargestList = 256 * 1024 * 1024;
    const auto held = path.isEmpty() ? std::nullopt : CheckedReplacement::hold(path);
    const auto content = held ? CheckedReplacement::readAll(*held, kLargestList) : std::nullopt;
    const auto edited = content ? edit(*content) : std::nullopt;
    if (!edited)
        return;
    const WrittenFiles written({path});
    const CheckedReplacement::Result replaced = CheckedReplacement::replace(*held, edited->bytes);
    tally.freed += written.freed();
    if (replaced.written())
        countEntries(edited->match, whole, tally);
    else if (!replaced.changed())
        tally.failed(replaced.error);
}

void prune(DetailInfo &group, const Tally &tally)
{
    QList<DetailInfoRef> remaining;
    remaining.reserve(group.children.size());
    for (const DetailInfoRef &child : std::as_const(group.children))
        if (!child->removeFromCategory)
            remaining.append(child);
    // Positions are the records' numbers: renumber what is left.
    for (qsizetype i = 0; i < remaining.size(); ++i) {
        remaining[i]->findex = i;
        remaining[i]->hashValue = i;
    }
    group.children = remaining;
    group.size -= tally.size;
    group.childrenInfos.totalSize -= tally.size;
    group.childrenInfos.totalNumber -= tally.count;
}

namespace {

void finishGroup(DetailInfo &group, bool whole, const Tally &tally)
{
    prune(group, tally);
    if (group.children.isEmpty()) {
        // An empty group is unchecked: nothing of it is left to erase.
        group.state = 0;
        group.size = 0;
        group.childrenInfos.totalSize = 0;
        group.childrenInfos.totalNumber = 0;
    } else if (!whole || tally.count > 0) {
        group.state = PrivacyFolderInfo::updateDetailStatus(group.children);
    }
    // A whole group of which nothing could be erased keeps its mark.
}

// The listed rows of one database file: per row its position in the
// group, its number and its guards' texts (UTF-8, one after another).
struct ListedRows {
    qsizetype guardCount = 0;
    std::vector<qsizetype> index;
    std::vector<qint64> number;
    std::string texts;
    std::vector<std::size_t> ends; // guardCount per row: where each text ends

    QByteArrayView guard(std::size_t row, qsizetype g) const
    {
        const std::size_t at = row * std::size_t(guardCount) + std::size_t(g);
        const std::size_t from = at == 0 ? 0 : ends[at - 1];
        return QByteArrayView(texts.data() + from, qsizetype(ends[at] - from));
    }
};

// The erased rows' key values as the plan's statements name them (see
// KindPlan::Companion).
QString erasedKeyColumn(int keyIndex)
{
    return keyIndex == 0 ? QStringLiteral("n") : QStringLiteral("v%1").arg(keyIndex - 1);
}

// Erases the rows of one database file in one transaction: all of them and
// what the plan tidies after them, or none. The listed keys go into a
// table of their own; a row is erased when its number and every guard are
// still the listed ones, all compared at once inside the transaction.
// `started` tells that the browser was found running once the write lock
// was taken; the tally, that another connection held the file through the
// whole busy wait, or that the disk refused the write: nothing was erased
// then.
bool eraseRowsOf(const QString &path, const ListedRows &rows, const KindPlan &plan,
                 const std::function<bool()> &running, QList<qsizetype> &erased, Tally &tally, bool &started)
{
    QStringList written = databaseFiles(path);
    if (!plan.attachPath.isEmpty())
        written += databaseFiles(plan.attachPath);
    const WrittenFiles files(written);
    SQLiteUtil &db = SQLiteUtil::instance();
    if (!db.openDB(path, SQLiteUtil::Access::ReadWrite)) {
        // A database gone since the listing took its rows with it.
        if (db.writeFailure() != 0 && db.writeFailure() != ENOENT)
            tally.failed(db.writeFailure());
        return false;
    }
    // The listed keys' tables stay in memory, and the pages the checks and
    // deletes read twice stay cached, not read again from the file.
    db.run(QStringLiteral("pragma temp_store = memory;"));
    db.run(QStringLiteral("pragma cache_size = -32768;"));
    // Attaching is refused inside a transaction: first.
    bool attached = false;
    if (!plan.attachPath.isEmpty() && QFileInfo(plan.attachPath).isFile())
        attached = db.run(QStringLiteral("attach database ? as %1;").arg(plan.attachName), {plan.attachPath}).ok;
    bool ok = db.run(QStringLiteral("begin immediate;")).ok;
    const bool began = ok;
    // The wait for the write lock may have been the browser starting up:
    // asked only now, when nothing else can write until the end.
    if (began && running && running()) {
        started = true;
        ok = false;
    }
    const browserrows::RowIdentity &identity = plan.identity;
    const qsizetype guards = identity.guards.size();
    QStringList listedColumns{QStringLiteral("n integer primary key"), QStringLiteral("pos integer not null")};
    QStringList match;
    QStringList values{QStringLiteral("k.n"), QStringLiteral("k.pos")};
    for (qsizetype g = 0; g < guards; ++g) {
        listedColumns.append(QStringLiteral("g%1").arg(g));
        match.append(QStringLiteral(" and cast(ifnull(t.%1, '') as text) = k.g%2").arg(identity.guards[g]).arg(g));
        values.append(QStringLiteral("t.%1 as v%2").arg(identity.guards[g]).arg(g));
    }
    // A number listed twice names one row: the first listing of it counts.
    ok = ok
        && db.run(QStringLiteral("create temp table zt_listed(%1);").arg(listedColumns.join(QStringLiteral(", ")))).ok;
    if (ok) {
        SQLiteUtil::Statement insert = db.prepare(QStringLiteral("insert or ignore into temp.zt_listed values(?%1);")
                                                      .arg(QStringLiteral(", ?").repeated(guards + 1)));
        ok = insert.isPrepared();
        for (std::size_t row = 0; ok && row < rows.index.size(); ++row) {
            ok = insert.bind(1, rows.number[row]) && insert.bind(2, qint64(rows.index[row]));
            for (qsizetype g = 0; ok && g < guards; ++g)
                ok = insert.bind(int(g) + 3, rows.guard(row, g));
            ok = ok && insert.run().ok;
        }
    }
    // A row that changed since the listing is no longer the listed one: it stays.
    ok = ok
        && db.run(QStringLiteral("create temp table zt_erased as select %1 from temp.zt_listed k"
                                 " join %2 t on t.%3 = k.n%4;")
                      .arg(values.join(QStringLiteral(", ")), identity.table, identity.rowid, match.join(QString())))
               .ok;
    QList<qsizetype> gone;
    if (ok)
        ok = db.eachRow(QStringLiteral("select pos from temp.zt_erased;"), [&](const SQLiteUtil::Cursor &cursor) {
            gone.append(qsizetype(cursor.integer(0)));
        }) && !db.wasBusy();
    // When every row the table holds is a listed one that matched, the
    // table is emptied in one step (SQLite then drops its pages whole).
    qint64 held = -1;
    if (ok)
        ok = db.eachRow(QStringLiteral("select count(*) from %1;").arg(identity.table),
                        [&](const SQLiteUtil::Cursor &cursor) { held = cursor.integer(0); })
            && held >= 0;
    if (ok) {
        const SQLiteUtil::Ran deleted =
            db.run(held == gone.size() ? QStringLiteral("delete from %1;").arg(identity.table)
                                       : QStringLiteral("delete from %1 where %2 in (select n from temp.zt_erased);")
                                             .arg(identity.table, identity.rowid));
        // Inside the transaction nothing else writes: exactly the matched rows go.
        ok = deleted.ok && deleted.changes == gone.size();
    }
    for (const KindPlan::Companion &companion : plan.companions) {
        if (!ok)
            break;
        const SQLiteUtil::Ran more = db.run(companion.sql.arg(
            QStringLiteral("(select %1 from temp.zt_erased)").arg(erasedKeyColumn(companion.keyIndex))));
        ok = more.ok || !more.prepared;
    }
    if (ok && plan.tidy && !gone.isEmpty())
        ok = plan.tidy(db);
    ok = ok && db.run(QStringLiteral("drop table temp.zt_erased;")).ok
        && db.run(QStringLiteral("drop table temp.zt_listed;")).ok;
    if (ok)
        ok = db.run(QStringLiteral("commit;")).ok;
    if (!ok && began)
        db.run(QStringLiteral("rollback;"));
    // The lock not taken, or the commit refused while another connection
    // reads: nothing went, and nothing changed either.
    if (!ok && !started && db.wasBusy())
        tally.inUse = true;
    else if (!ok && !started && db.writeFailure() != 0)
        tally.failed(db.writeFailure());
    if (attached)
        db.run(QStringLiteral("detach database %1;").arg(plan.attachName));
    db.closeDB(path, plan.deferredClose);
    tally.freed += files.freed();
    if (ok)
        erased += gone;
    return ok;
}

// True when the browser was found running at one of the kind's databases:
// that one and those after it are left as they are. One another program
// held is told in the tally; the others are still erased.
bool eraseDatabaseGroup(DetailInfo &group, bool whole, const KindPlan &plan, const std::function<bool()> &running,
                        Tally &tally)
{
    // Every listed row of a whole group, else the checked ones; each names
    // its database, which must be one of the kind's. A whole group whose
    // records were never made is read from its rows: records are made only
    // for the rows that stay.
    QExplicitlySharedDataPointer<const DetailRows> unmade;
    if (whole)
        unmade = group.unmadeChildren;
    if (!unmade)
        group.madeChildren();
    const qsizetype count = unmade ? unmade->count() : group.children.size();
    const qsizetype guards = plan.identity.guards.size();
    std::vector<ListedRows> byPath(std::size_t(plan.dbPaths.size()));
    for (ListedRows &rows : byPath)
        rows.guardCount = guards;
    // Rows of one file follow each other: its place among the paths is looked up once.
    std::optional<QString> lastDatabase;
    qsizetype lastPath = -1;
    const PrivacyInfos::ListedKey add = [&](qsizetype i, const QString &database,
                                            std::span<const QByteArrayView> values) {
        if (!lastDatabase || *lastDatabase != database) {
            lastDatabase = database;
            lastPath = plan.dbPaths.indexOf(database);
        }
        if (lastPath < 0 || qsizetype(values.size()) != guards + 1)
            return;
        const std::optional<qint64> number = integerId(values[0]);
        if (!number)
            return;
        ListedRows &rows = byPath[std::size_t(lastPath)];
        rows.index.push_back(i);
        rows.number.push_back(*number);
        for (const QByteArrayView value : values.subspan(1)) {
            rows.texts.append(value.data(), std::size_t(value.size()));
            rows.ends.push_back(rows.texts.size());
        }
    };
    if (unmade) {
        PrivacyInfos::eachListedRow(*unmade, add);
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            if (!whole && group.children.at(i)->state != 1)
                continue;
            const auto listed = PrivacyInfos::listedRow(*group.children.at(i));
            if (!listed || listed->isEmpty())
                continue;
            QList<QByteArray> texts;
            QList<QByteArrayView> views;
            for (qsizetype v = 1; v < listed->size(); ++v)
                views.append(texts.emplace_back(listed->at(v).toUtf8()));
            add(i, listed->first(), std::span<const QByteArrayView>(views.data(), std::size_t(views.size())));
        }
    }
    QList<qsizetype> erased;
    bool started = false;
    for (qsizetype p = 0; p < plan.dbPaths.size() && !started; ++p)
        if (!byPath[std::size_t(p)].index.empty())
            eraseRowsOf(plan.dbPaths[p], byPath[std::size_t(p)], plan, running, erased, tally, started);
    if (unmade && erased.size() == count) {
        // Nothing stays: no record is needed.
        group.unmadeChildren.reset();
        group.children.clear();
        tally.size += PrivacyFolderInfo::defaultSize * count;
        tally.count += int(count);
        return started;
    }
    const QList<DetailInfoRef> &children = group.madeChildren();
    for (const qsizetype i : std::as_const(erased))
        tally.erased(*children.at(i), PrivacyFolderInfo::defaultSize);
    return started;
}

} // namespace

PrivacyFolderInfo::Erased eraseCategory(CategoryInfo &category,
                                        const std::function<KindPlan(PrivacyInfos::BowserList)> &planFor,
                                        const std::function<bool()> &running)
{
    if (category.state == 0)
        return {0, 0};
    Tally total;
    bool browserRuns = false;
    for (const DetailInfoRef &groupRef : std::as_const(category.details)) {
        DetailInfo &group = *groupRef;
        if (group.state != 1 && group.state != -1)
            continue;
        // What the listing could not read was never shown, and what the
        // browser held at an erase stays so until the next listing: nothing
        // of it goes. What another program held is tried again.
        if (PrivacyInfos::isHeldByBrowser(group))
            continue;
        PrivacyInfos::clearLeftAtErase(group);
        const auto kind = PrivacyInfos::fromRawValue(group.title);
        if (!kind)
            continue;
        const KindPlan plan = planFor(*kind);
        // Started since the listing, the browser holds or rewrites what
        // would be erased now: the rest of it is left as it is.
        if (plan.store != KindPlan::Store::None && (browserRuns || (running && running()))) {
            browserRuns = true;
            PrivacyInfos::markRunningAtErase(group);
            continue;
        }
        const bool whole = group.state == 1;
        // Each erased item is named by its own record (database rows: see
        // eraseDatabaseGroup).
        if (plan.store != KindPlan::Store::Database)
            group.madeChildren();
        Tally tally;
        switch (plan.store) {
        case KindPlan::Store::None: break;
        case KindPlan::Store::Database:
            if (eraseDatabaseGroup(group, whole, plan, running, tally)) {
                browserRuns = true;
                PrivacyInfos::markRunningAtErase(group);
            }
            break;
        case KindPlan::Store::Files:
            for (const DetailInfoRef &child : std::as_const(group.children))
                if ((whole || child->state == 1) && plan.removeItem(*child, tally))
                    tally.erased(*child, child->size);
            break;
        case KindPlan::Store::Custom: plan.custom(group, whole, tally); break;
        }
        if (tally.inUse && !PrivacyInfos::wasRunningAtErase(group))
            PrivacyInfos::markInUseAtErase(group);
        else if (tally.failure != 0 && !PrivacyInfos::wasRunningAtErase(group))
            PrivacyInfos::markFailedAtErase(group, tally.failure);
        finishGroup(group, whole, tally);
        total.add(tally);
    }
    return {total.freed, total.count};
}

} // namespace privacyerasing

bool PrivacyFolderInfo::deleteSqlite(const QString &sql, const QString &path)
{
    SQLiteUtil &db = SQLiteUtil::instance();
    if (!db.openDB(path, SQLiteUtil::Access::ReadWrite))
        return false;
    const bool ok = SQLiteUtil::succeeded(db.execSQL(sql));
    db.closeDB(path, false);
    return ok;
}

int PrivacyFolderInfo::updateDetailStatus(const QList<DetailInfoRef> &detailInfos)
{
    qsizetype on = 0;
    qsizetype off = 0;
    for (const DetailInfoRef &d : detailInfos) {
        if (d->state == 1)
            ++on;
        else if (d->state != -1)
            ++off;
    }
    if (on == detailInfos.size())
        return 1;
    if (off == detailInfos.size())
        return 0;
    return -1;
}

QList<CategoryInfo> PrivacyFolderInfo::updateLeftCategoryState(QList<CategoryInfo> finishCategory)
{
    for (CategoryInfo &category : finishCategory) {
        qint64 size = 0;
        qsizetype on = 0;
        qsizetype off = 0;
        bool mixed = false;
        for (const DetailInfoRef &group : std::as_const(category.details)) {
            size += group->size;
            if (group->state == 1)
                ++on;
            else if (group->state == -1)
                mixed = true;
            else
                ++off;
        }
        category.size = size;
        const qsizetype n = category.details.size();
        if (n == 0)
            category.state = 0;
        else if (mixed)
            category.state = -1;
        else if (on == n)
            category.state = 1;
        else if (off == n)
            category.state = 0;
        // else: checked groups beside unchecked ones keep the category's mark
    }
    return finishCategory;
}
