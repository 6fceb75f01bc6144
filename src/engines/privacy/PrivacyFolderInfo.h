#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"

#include <QList>
#include <QString>

#include <utility>

// The browser erasers and the bookkeeping they share. Class-level members only.
//
// Every eraser takes one browser category as the listing built it and the
// user checked it: a fully checked group is erased as a whole, a mixed group
// item by item. Only what was really erased is counted and leaves the list;
// what failed stays listed with its check mark, so the user sees it again.
class PrivacyFolderInfo
{
public:
    PrivacyFolderInfo() = delete;

    // The nominal size of one trace that is a database row or a saved login.
    static constexpr qint64 defaultSize = 512;

    // Erased (bytes that left the disk, traces).
    using Erased = std::pair<qint64, int>;

    // Google Chrome; also recomputes the category's mark and size. Its lock
    // is looked at again just before each kind is written: a kind whose turn
    // comes while the browser runs is left whole, and so is every one after
    // it (PrivacyInfos::wasRunningAtErase).
    static Erased cleanChrome(CategoryInfo &category);
    // Firefox, its lock looked at as Chrome's; the caller recomputes the
    // category's mark and size.
    static Erased cleanFirefox(CategoryInfo &category);
    // Safari; the caller recomputes the category's mark and size.
    static Erased cleanSafari(CategoryInfo &category);

    // Runs one fixed statement (never outside data) on a database file opened
    // for writing (never created); true when it ran without error.
    static bool deleteSqlite(const QString &sql, const QString &path);

    // A group's mark from its items: all 1 -> 1 (also for none), all neither
    // 1 nor -1 -> 0, otherwise -1.
    static int updateDetailStatus(const QList<DetailInfoRef> &detailInfos);

    // Each category's size becomes the sum of its groups' sizes and its mark
    // follows its groups: none -> 0, all 1 -> 1, any -1 -> -1, none 1 or -1
    // -> 0, otherwise (1 beside 0) the mark it had.
    static QList<CategoryInfo> updateLeftCategoryState(QList<CategoryInfo> finishCategory);
};
