#pragma once

// What the three browser erasers share: a plan per trace kind, and the one
// walk over a category that carries the plans out. Internal to the engine.

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "engines/privacy/BrowserRows.h"
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"
#include "fs/CheckedRemoval.h"

#include <cerrno>
#include <functional>
#include <optional>

namespace privacyerasing {

// What one erase achieved in one group: the listed size and number of what
// went (the list is lowered by them), and the bytes that left the disk.
struct Tally {
    qint64 size = 0;
    int count = 0;
    qint64 freed = 0;
    // Another program held one of the group's databases through the whole
    // busy wait: what it kept is in use, not changed.
    bool inUse = false;
    // errno of the first write or removal of the group the disk refused (a
    // read-only or full disk, no permission, an input/output error): what
    // it left is not erased, and told why, not as changed.
    int failure = 0;

    void failed(int error)
    {
        if (failure == 0)
            failure = error != 0 ? error : EIO;
    }
    // Counts the item and marks it for the prune.
    void erased(DetailInfo &item, qint64 itemSize, int traces = 1)
    {
        size += itemSize;
        count += traces;
        item.removeFromCategory = true;
    }
    void add(const Tally &other)
    {
        size += other.size;
        count += other.count;
        freed += other.freed;
        inUse = inUse || other.inUse;
        if (other.failure != 0)
            failed(other.failure);
    }
    // Adds what a removal freed and a refusal it met; whether it went.
    bool removed(const CheckedRemoval::Result &result);
};

// What a write to a file (a database with its journals, a list file) gave
// back to the disk: its blocks before the write minus after it, nothing
// when it grew. A database keeping the pages it freed gives back nothing.
class WrittenFiles
{
public:
    explicit WrittenFiles(QStringList paths);
    qint64 freed() const;

private:
    QStringList m_paths;
    qint64 m_before = 0;
};
// A database file and the journal, log and shared-memory files SQLite
// keeps beside it (the last connection to close removes the log ones).
QStringList databaseFiles(const QString &path);

struct Statement {
    QString sql;
    QList<SQLiteUtil::Parameter> parameters;
};

// How a kind's traces are erased in one browser.
struct KindPlan {
    enum class Store {
        None,     // the browser keeps no such traces: an empty group just ends unchecked
        Database, // rows of one database
        Files,    // one file (or storage entry) per item
        Custom,   // anything else (a JSON file, a property list, the cookie store)
    };
    Store store = Store::None;

    // Database: the files whose listed rows may be erased (each item names
    // its own), how a row is named again, and the deferred close or not.
    // Rows go by their number and guards only, fully checked group or not:
    // what was not listed is never touched.
    QStringList dbPaths;
    browserrows::RowIdentity identity;
    bool deferredClose = true;
    // What belongs to the erased rows alone in other tables: a statement
    // whose "%1" stands for the set of one value of their keys (0 their
    // numbers, n their n-th guards), as in "where id in %1". One that this
    // browser version's tables cannot take is left out.
    struct Companion {
        QString sql;
        int keyIndex = 0;
    };
    QList<Companion> companions;
    // Runs in the same transaction once the rows went; the erased rows are
    // in temp.zt_erased: "n" their numbers, "v0", "v1", ... their guards'
    // values. False undoes the whole erase.
    std::function<bool(SQLiteUtil &db)> tidy;
    // Another database of the browser that `tidy` works on too, attached
    // under `attachName` when the file exists.
    QString attachPath;
    QString attachName;

    // Files: removes one item's file(s); true when all are gone. Adds the
    // bytes that left the disk to the tally, also on failure, and a refusal.
    std::function<bool(const DetailInfo &, Tally &)> removeItem;

    // Custom: erases the group (whole) or its checked items, counting and
    // marking only what was erased.
    std::function<void(DetailInfo &group, bool whole, Tally &tally)> custom;
};

// Runs the plans over the category's groups: fully checked groups whole,
// mixed groups item by item; returns what was erased. `running` (when
// given) is asked just before each group is written, and for a database
// again once its write lock is taken (the wait for it may be the browser
// starting): once it says the browser runs, that group and every checked
// one after it are left whole and marked as running at the erase.
PrivacyFolderInfo::Erased eraseCategory(CategoryInfo &category,
                                        const std::function<KindPlan(PrivacyInfos::BowserList)> &planFor,
                                        const std::function<bool()> &running = {});

// Downloaded files: regular files only, below the download folder and
// reached without a link, each still the file that was listed.
KindPlan downloadedFiles();
// Files named by a browser's record anywhere (Safari's own list).
KindPlan recordedFiles();
// Rows of a browser's database kind, named by `identity`, in `paths`.
KindPlan databaseRows(const QStringList &paths, const browserrows::RowIdentity &identity, bool deferredClose);
// Storage entries (a file or a folder) strictly inside `root`, each with the
// companions named by its path and a suffix ("-journal"); a companion that
// does not exist is no failure.
KindPlan storageFiles(const QString &root, const QStringList &companionSuffixes = {});
bool removeStorageEntry(const QString &root, const QString &path, const QStringList &companionSuffixes, Tally &tally);

// Which entries of a list file (saved logins, the downloads list) go with a
// group's items: the entries whose key equals a listed item's key (every
// item of a whole group, else the checked ones; an item without a key
// matches nothing).
struct EntryMatch {
    QList<bool> remove;                         // per entry
    QList<std::pair<DetailInfoRef, int>> items; // item -> entries that went with it

    // The entries of `entries` (the list matched) that stay.
    template <typename List>
    List kept(const List &entries) const
    {
        List stay;
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (!remove[i])
                stay.append(entries[i]);
        return stay;
    }
};

template <typename Key>
EntryMatch matchEntries(const DetailInfo &group, bool whole, const QList<std::optional<Key>> &entryKeys,
                        const std::function<std::optional<Key>(const DetailInfo &)> &itemKey)
{
    EntryMatch match;
    match.remove = QList<bool>(entryKeys.size(), false);
    // A whole group is every item it lists, never entries it did not list.
    for (const DetailInfoRef &child : group.children) {
        const auto key = whole || child->state == 1 ? itemKey(*child) : std::nullopt;
        if (!key)
            continue;
        int count = 0;
        for (qsizetype i = 0; i < entryKeys.size(); ++i) {
            if (!match.remove[i] && entryKeys[i] == key) {
                match.remove[i] = true;
                ++count;
            }
        }
        if (count > 0)
            match.items.append({child, count});
    }
    return match;
}

// Counts the matched items once their file has been written: an item of a
// whole group its size, an item erased alone 512 bytes per entry.
void countEntries(const EntryMatch &match, bool whole, Tally &tally);

// A list file's new content without the erased entries, and which went.
struct ListEdit {
    QByteArray bytes;
    EntryMatch match;
};
// Erases entries of a list file (saved logins, the downloads list) by the
// one replacing road: the file is read once, `edit` makes its new content
// (none: nothing to write), and it is written only while it is still the
// file read; its entries count once it is. A file another program changed
// meanwhile is left as it is, and its items stay listed (told as changed);
// one the disk refused stays too, told as not written.
void rewriteList(const QString &path, bool whole, Tally &tally,
                 const std::function<std::optional<ListEdit>(const QByteArray &content)> &edit);

// Takes the marked items out of the group, renumbers the rest, recomputes
// the group's mark and lowers its size and totals by what was erased.
void prune(DetailInfo &group, const Tally &tally);

// An item's file path, from its file URL.
QString itemPath(const DetailInfo &item);

// A row id as a bound value: a 64-bit integer when it is one in decimal
// (optional leading minus), else the text.
SQLiteUtil::Parameter idParameter(const QString &id);
// Only a decimal integer; nothing otherwise.
std::optional<qint64> integerId(const std::optional<QString> &id);
std::optional<qint64> integerId(QByteArrayView text);

} // namespace privacyerasing
