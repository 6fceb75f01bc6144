// Erasing Safari's traces: history rows, the downloads list, downloaded
// files, cookies of the shared store and local-storage files.
#include "engines/privacy/CookieStore.h"
#include "engines/privacy/PrivacyErasing.h"
#include "engines/privacy/TraceFiles.h"

#include "core/PropertyList.h"

#include <QFileInfo>

using namespace privacyerasing;
using BowserList = PrivacyInfos::BowserList;

namespace {

const QString kHistoryKey = QStringLiteral("DownloadHistory");
const QString kIdentifierKey = QStringLiteral("DownloadEntryIdentifier");

// The downloads list: entries go only by their own identifier, compared
// whole; the file is read once and written once, by the one replacing road.
void eraseDownloads(DetailInfo &group, bool whole, Tally &tally)
{
    // As the callback may give no edit, content that cannot be understood or holds no match yields
    // nothing to write.
    rewriteList(PrivacyInfos::safariDownloadPath(), whole, tally,
                [&](const QByteArray &content) -> std::optional<ListEdit> {
                    const auto plist = PropertyList::fromData(content);
                    // The root must be a dictionary; toMap() on anything else would give an empty
                    // one, and writing that back would lose the content.
                    if (!plist || plist->typeId() != QMetaType::QVariantMap)
                        return std::nullopt;
                    QVariantMap root = plist->toMap();
                    const QVariant listValue = root.value(kHistoryKey);
                    // A missing list and a value of another type are treated alike: no entries,
                    // hence no keys.
                    const bool hasList = listValue.typeId() == QMetaType::QVariantList;
                    const QVariantList entries = hasList ? listValue.toList() : QVariantList();

                    // One key per entry in list order. An entry whose identifier is not a string
                    // keeps its place with an empty key, so the positions still agree when kept()
                    // filters the entries.
                    QList<std::optional<QString>> keys;
                    for (const QVariant &entry : entries) {
                        const QVariant identifier = entry.toMap().value(kIdentifierKey);
                        keys.append(identifier.typeId() == QMetaType::QString ? std::optional(identifier.toString())
                                                                              : std::nullopt);
                    }
                    // An empty id counts as no id, so it cannot select an entry whose identifier
                    // happens to be an empty string.
                    EntryMatch match = matchEntries<QString>(group, whole, keys, [](const DetailInfo &item) {
                        return item.id && !item.id->isEmpty() ? item.id : std::nullopt;
                    });
                    // For single items, no match means no edit; a whole erase continues to clear
                    // the list.
                    if (match.items.isEmpty() && !whole)
                        return std::nullopt;
                    // A real list is replaced by the entries that stay, perhaps none. A value that
                    // is not a list is taken out, and the other keys of the dictionary are left
                    // alone.
                    if (hasList)
                        root.insert(kHistoryKey, match.kept(entries));
                    else
                        root.remove(kHistoryKey);
                    // match is moved only after kept() has read it.
                    return ListEdit{PropertyList::toXml(root), std::move(match)};
                });
}

// Cookies: each record names its own cookie (domain, path, name); only those
// are deleted, and only what the store really deleted counts.
void eraseCookies(DetailInfo &group, bool whole, Tally &tally)
{
    const auto store = CookieStore::sharedCookieStorageForGroupContainerIdentifier(QStringLiteral("Cookies"));
    for (const DetailInfoRef &child : std::as_const(group.children)) {
        // In a mixed group only the items with a full check mark are taken; a whole erase ignores
        // the marks.
        if (!whole && child->state != 1)
            continue;
        // The id is a JSON array of exactly three strings in the order domain, path, name, as
        // traceKeyValues reads it. Anything else, such as an array of two, cannot name one cookie
        // and is passed over uncounted.
        const auto identity = child->id ? PrivacyInfos::traceKeyValues(*child->id) : std::nullopt;
        if (!identity || identity->size() != 3)
            continue;
        HTTPCookie cookie;
        cookie.domain = identity->at(0);
        cookie.path = identity->at(1);
        cookie.name = identity->at(2);
        // A cookie the store did not delete is not reported to the tally. The size counted is the
        // listed one for a whole group and the nominal 512 for single items.
        if (store->deleteCookie(cookie))
            tally.erased(*child, whole ? child->size : PrivacyFolderInfo::defaultSize);
    }
}

// A local-storage file goes with its "-shm" and "-wal" companions.
const QStringList kLocalStorageCompanions = {QStringLiteral("-shm"), QStringLiteral("-wal")};

// Each origin has a row in the tracker database and a file in the folder. The row goes first and
// the file only after that worked, so a refused database leaves the files in place.
void eraseLocalStorage(DetailInfo &group, bool whole, Tally &tally)
{
    const QString folder = PrivacyInfos::safariLocalStoreFolder();
    const QString tracker = PrivacyInfos::safariLocalStorePath();
    // Set up before the tracker is opened and asked for freed() after it is closed, so the bytes
    // are compared across the whole change.
    const WrittenFiles trackerFiles(databaseFiles(tracker));
    SQLiteUtil &db = SQLiteUtil::instance();
    // What the disk refused is told as not written, what another held as in use.
    const auto refused = [&] {
        // Once set, inUse stays set through later calls. A busy database is told as in use only,
        // without an error number as well.
        tally.inUse = tally.inUse || db.wasBusy();
        if (!db.wasBusy() && db.writeFailure() != 0)
            tally.failed(db.writeFailure());
    };
    // A tracker that does not exist is no failure to report. In either case no storage file is
    // touched.
    if (!db.openDB(tracker, SQLiteUtil::Access::ReadWrite)) {
        if (db.writeFailure() != ENOENT)
            refused();
        return;
    }
    // One statement clears every origin, then each listed file is removed and counted only if its
    // removal worked.
    if (whole) {
        if (SQLiteUtil::succeeded(db.execSQL(QStringLiteral("delete from origins;")))) {
            for (const DetailInfoRef &child : std::as_const(group.children))
                if (removeStorageEntry(folder, itemPath(*child), kLocalStorageCompanions, tally))
                    tally.erased(*child, child->size);
        }
        // Runs after success as well; it tells nothing when the database reports neither a busy
        // file nor a write error.
        refused();
        db.closeDB(tracker, false);
        tally.freed += trackerFiles.freed();
        return;
    }
    for (const DetailInfoRef &child : std::as_const(group.children)) {
        if (child->state != 1)
            continue;
        const QString path = itemPath(*child);
        // The path comes from the listed item, so one outside the storage folder is dropped before
        // it reaches the database or the disk.
        if (!TraceFiles::isInside(folder, path))
            continue;
        // A refusal concerns this item alone: it is noted, its file stays, and the loop tries the
        // next one.
        if (!SQLiteUtil::succeeded(db.execSQL(QStringLiteral("delete from origins where path = ?;"), {path}))) {
            refused();
            continue;
        }
        if (removeStorageEntry(folder, path, kLocalStorageCompanions, tally))
            tally.erased(*child, child->size);
    }
    db.closeDB(tracker, true);
    tally.freed += trackerFiles.freed();
}

// Wraps an eraser function in a plan, for the traces that are not plain database rows.
KindPlan custom(std::function<void(DetailInfo &, bool, Tally &)> erase)
{
    KindPlan plan;
    plan.store = KindPlan::Store::Custom;
    plan.custom = std::move(erase);
    return plan;
}

// Only the visits are erased as rows by the shared code; downloads, cookies and local storage each
// bring their own eraser.
KindPlan safariPlan(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit:
        return databaseRows({PrivacyInfos::safariHistoryPath()}, PrivacyInfos::safariVisitRows(), true);
    case BowserList::Download: return custom(eraseDownloads);
    case BowserList::DownloadFile: return recordedFiles();
    case BowserList::Cookie: return custom(eraseCookies);
    case BowserList::LocalStore: return custom(eraseLocalStorage);
    case BowserList::KeyWord:
    case BowserList::Login:
    case BowserList::Auto: return {}; // Safari keeps none of these
    }
    // Not reached by any listed kind; an empty plan stands for a value outside the enumeration.
    return {};
}

} // namespace

PrivacyFolderInfo::Erased PrivacyFolderInfo::cleanSafari(CategoryInfo &category)
{
    // No lock check is passed here, unlike for the other two browsers.
    return eraseCategory(category, safariPlan);
}
