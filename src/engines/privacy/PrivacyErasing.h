#pragma once

// What the three browser erasers share: a plan per trace kind, and the one
// walk over a category that carries the plans out. Internal to the engine.

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"

#include <functional>
#include <optional>

namespace privacyerasing {

// What one erase achieved in one group.
struct Tally
{
    qint64 size = 0;
    int count = 0;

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
    }
};

struct Statement
{
    QString sql;
    QList<SQLiteUtil::Parameter> parameters;
};

// How a kind's traces are erased in one browser.
struct KindPlan
{
    enum class Store {
        None,     // the browser keeps no such traces: an empty group just ends unchecked
        Database, // rows of one database
        Files,    // one file (or storage entry) per item
        Custom,   // anything else (a JSON file, a property list, the cookie store)
    };
    Store store = Store::None;

    // Database: the file, the whole-group statement, the one-item statement
    // (nothing when the item's id cannot name a row), and whether the item
    // walk ends with the deferred close (else the plain one).
    QString dbPath;
    // Further databases of the same shape, erased alike (an item counts once
    // its rows went from every one).
    QStringList moreDbPaths;
    QString wholeSql;
    std::function<std::optional<Statement>(const DetailInfo &)> itemStatement;
    bool deferredClose = true;

    // Files: removes one item's file(s); true when all are gone.
    std::function<bool(const DetailInfo &)> removeItem;

    // Custom: erases the group (whole) or its checked items, counting and
    // marking only what was erased.
    std::function<void(DetailInfo &group, bool whole, Tally &tally)> custom;
};

// Runs the plans over the category's groups: fully checked groups whole,
// mixed groups item by item; returns what was erased.
PrivacyFolderInfo::Erased eraseCategory(CategoryInfo &category,
                                        const std::function<KindPlan(PrivacyInfos::BowserList)> &planFor);

// Downloaded files: regular files only, never a folder or a link.
KindPlan downloadedFiles();
// Storage entries (a file or a folder) strictly inside `root`, each with the
// companions named by its path and a suffix ("-journal"); a companion that
// does not exist is no failure.
KindPlan storageFiles(const QString &root, const QStringList &companionSuffixes = {});
bool removeStorageEntry(const QString &root, const QString &path, const QStringList &companionSuffixes);

// Which entries of a list file (saved logins, the downloads list) go with a
// group's items: every entry for a whole group, else the entries whose key
// equals a checked item's key (an item without a key matches nothing).
struct EntryMatch
{
    QList<bool> remove;                             // per entry
    QList<std::pair<DetailInfoRef, int>> items;     // item -> entries that went with it
};

template <typename Key>
EntryMatch matchEntries(const DetailInfo &group, bool whole, const QList<std::optional<Key>> &entryKeys,
                        const std::function<std::optional<Key>(const DetailInfo &)> &itemKey)
{
    EntryMatch match;
    match.remove = QList<bool>(entryKeys.size(), whole);
    if (whole) {
        for (const DetailInfoRef &child : group.children)
            match.items.append({child, 1});
        return match;
    }
    for (const DetailInfoRef &child : group.children) {
        const auto key = child->state == 1 ? itemKey(*child) : std::nullopt;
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

} // namespace privacyerasing
