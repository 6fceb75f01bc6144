#include "engines/privacy/PrivacyFolderInfo.h"

#include "core/SeenStat.h"
#include "core/Service.h"
#include "engines/privacy/PrivacyErasing.h"
#include "engines/privacy/TraceFiles.h"
#include "fs/CheckedRemoval.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace privacyerasing {

QString itemPath(const DetailInfo &item)
{
    return Service::handleURLToString(item.url);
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
    plan.removeItem = [downloads](const DetailInfo &item, qint64 &freed) {
        if (!downloads || !downloads->isFolder() || !item.seen || item.seen->isFolder() || item.seen->isLink()
            || !item.seen->path.startsWith(downloads->path + '/'))
            return false;
        const CheckedRemoval::Result result = CheckedRemoval::remove(*item.seen);
        freed += result.freed;
        return result.removed();
    };
    return plan;
}

KindPlan recordedFiles()
{
    KindPlan plan;
    plan.store = KindPlan::Store::Files;
    plan.removeItem = [](const DetailInfo &item, qint64 &freed) {
        return TraceFiles::removeRecordedFile(itemPath(item), &freed);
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

bool removeStorageEntry(const QString &root, const QString &path, const QStringList &companionSuffixes, qint64 &freed)
{
    if (!TraceFiles::removeInside(root, path, &freed))
        return false;
    for (const QString &suffix : companionSuffixes)
        if (!TraceFiles::removeCompanionInside(root, path + suffix, &freed))
            return false;
    return true;
}

KindPlan storageFiles(const QString &root, const QStringList &companionSuffixes)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Files;
    plan.removeItem = [root, companionSuffixes](const DetailInfo &item, qint64 &freed) {
        return removeStorageEntry(root, itemPath(item), companionSuffixes, freed);
    };
    return plan;
}

void countEntries(const EntryMatch &match, bool whole, Tally &tally)
{
    for (const auto &[child, entries] : match.items)
        tally.erased(*child, whole ? child->size : PrivacyFolderInfo::defaultSize * entries, entries);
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

// One listed row: its position in the group and its key values (number,
// then guards).
struct ListedRow {
    qsizetype index;
    QStringList key;
};

// Erases the rows of one database file in one transaction: all of them and
// what the plan tidies after them, or none.
bool eraseRowsOf(const QString &path, const QList<ListedRow> &rows, const KindPlan &plan, QList<qsizetype> &erased,
                 qint64 &freed)
{
    QStringList written = databaseFiles(path);
    if (!plan.attachPath.isEmpty())
        written += databaseFiles(plan.attachPath);
    const WrittenFiles files(written);
    SQLiteUtil &db = SQLiteUtil::instance();
    if (!db.openDB(path, SQLiteUtil::Access::ReadWrite))
        return false;
    // Attaching is refused inside a transaction: first.
    bool attached = false;
    if (!plan.attachPath.isEmpty() && QFileInfo(plan.attachPath).isFile())
        attached = db.run(QStringLiteral("attach database ? as %1;").arg(plan.attachName), {plan.attachPath}).ok;
    bool ok = db.run(QStringLiteral("begin immediate;")).ok;
    const bool began = ok;
    const QString sql = browserrows::deleteStatement(plan.identity);
    QList<qsizetype> gone;
    QList<QStringList> goneKeys;
    for (const ListedRow &row : rows) {
        if (!ok)
            break;
        QList<SQLiteUtil::Parameter> parameters{*integerId(row.key[0])};
        for (qsizetype i = 1; i < row.key.size(); ++i)
            parameters.append(row.key[i]);
        const SQLiteUtil::Ran ran = db.run(sql, parameters);
        ok = ran.ok;
        // A row that changed since the listing is no longer the listed one: it stays.
        if (!ok || ran.changes == 0)
            continue;
        gone.append(row.index);
        goneKeys.append(row.key);
        for (const KindPlan::Companion &companion : plan.companions) {
            const SQLiteUtil::Ran more = db.run(companion.sql, {idParameter(row.key.value(companion.keyIndex))});
            if (more.prepared && !more.ok) {
                ok = false;
                break;
            }
        }
    }
    if (ok && plan.tidy && !goneKeys.isEmpty())
        ok = plan.tidy(db, goneKeys);
    if (ok)
        ok = db.run(QStringLiteral("commit;")).ok;
    if (!ok && began)
        db.run(QStringLiteral("rollback;"));
    if (attached)
        db.run(QStringLiteral("detach database %1;").arg(plan.attachName));
    db.closeDB(path, plan.deferredClose);
    freed += files.freed();
    if (ok)
        erased += gone;
    return ok;
}

void eraseDatabaseGroup(DetailInfo &group, bool whole, const KindPlan &plan, Tally &tally)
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
    QHash<QString, QList<ListedRow>> byPath;
    for (qsizetype i = 0; i < count; ++i) {
        if (!unmade && !whole && group.children.at(i)->state != 1)
            continue;
        const auto values =
            unmade ? PrivacyInfos::listedRow(*unmade, i) : PrivacyInfos::listedRow(*group.children.at(i));
        if (!values || values->size() != plan.identity.guards.size() + 2 || !plan.dbPaths.contains(values->first())
            || !integerId(values->at(1)))
            continue;
        byPath[values->first()].append({i, values->mid(1)});
    }
    QList<qsizetype> erased;
    for (const QString &path : plan.dbPaths)
        if (byPath.contains(path))
            eraseRowsOf(path, byPath.value(path), plan, erased, tally.freed);
    if (unmade && erased.size() == count) {
        // Nothing stays: no record is needed.
        group.unmadeChildren.reset();
        group.children.clear();
        tally.size += PrivacyFolderInfo::defaultSize * count;
        tally.count += int(count);
        return;
    }
    const QList<DetailInfoRef> &children = group.madeChildren();
    for (const qsizetype i : std::as_const(erased))
        tally.erased(*children.at(i), PrivacyFolderInfo::defaultSize);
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
        // What the listing could not read was never shown: nothing of it goes.
        if (PrivacyInfos::isHeldByBrowser(group))
            continue;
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
        case KindPlan::Store::Database: eraseDatabaseGroup(group, whole, plan, tally); break;
        case KindPlan::Store::Files:
            for (const DetailInfoRef &child : std::as_const(group.children))
                if ((whole || child->state == 1) && plan.removeItem(*child, tally.freed))
                    tally.erased(*child, child->size);
            break;
        case KindPlan::Store::Custom: plan.custom(group, whole, tally); break;
        }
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
