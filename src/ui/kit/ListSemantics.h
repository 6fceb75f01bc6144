#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/FolderInfo.h"
#include "core/Module.h"

#include <QList>
#include <QString>

#include <algorithm>

// The filter and sort rules every list data source shares, as plain
// functions over the records so that they can be used without a view.
//  - a keyword is a case-insensitive substring test in the user's locale
//    (accents count, nothing is trimmed); an empty keyword keeps everything
//    in the owner's order, and filtering drops any earlier sort;
//  - the direction is ascending only for the exact text "ascending";
//  - "name" compares plain case-sensitive text, "size" signed 64-bit
//    numbers, "date" points in time, "selection" puts checked records
//    (state 1) first in either direction; a key a list does not know
//    leaves the order as it is; records with equal keys come in no
//    defined order (the sort is not stable).
namespace listsemantics {

bool containsKeyword(const QString &text, const QString &keyword);
bool isAscending(const QString &sortDirection);

// Category list: keeps in each category only the items whose title
// matches and drops the categories left empty; sizes and states stay
// those of the whole category. Keys "name" and "size".
QList<CategoryInfo> filterCategories(const QList<CategoryInfo> &categories, const QString &keyword);
void sortCategories(QList<CategoryInfo> &categories, const QString &sortDirection, const QString &sortBy);

// Item list: top-level records whose title matches; children are never
// searched nor sorted. Keys "name", "size", "date", "selection".
QList<DetailInfoRef> filterDetails(const QList<DetailInfoRef> &details, const QString &keyword);
void sortDetails(QList<DetailInfoRef> &details, const QString &sortDirection, const QString &sortBy);

// Folder-record list: on `name`; keys "name", "size", "date".
QList<FolderInfoRef> filterFiles(const QList<FolderInfoRef> &files, const QString &keyword);
void sortFiles(QList<FolderInfoRef> &files, const QString &sortDirection, const QString &sortBy);

// Summary category list: on `title`; keys "name", "size".
QList<Category> filterSummaryCategories(const QList<Category> &categories, const QString &keyword);
void sortSummaryCategories(QList<Category> &categories, const QString &sortDirection, const QString &sortBy);

// A text longer than `limit` UTF-16 code units shows its first `limit`
// followed by "..."; a shorter one is shown whole.
QString shortened(const QString &text, int limit = 40);

// Sorts by a key extracted from each element; less-than on the keys.
template <class T, class Key>
void sortByKey(QList<T> &list, bool ascending, Key key)
{
    if (ascending)
        std::sort(list.begin(), list.end(), [&key](const T &a, const T &b) { return key(a) < key(b); });
    else
        std::sort(list.begin(), list.end(), [&key](const T &a, const T &b) { return key(b) < key(a); });
}

} // namespace listsemantics
