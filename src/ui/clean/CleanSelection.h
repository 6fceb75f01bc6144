#pragma once

#include "core/FeatureInfo.h"

#include <QList>
#include <QString>

#include <utility>

// The check-box rules, select-all headers and size sums of the cleaning
// result screens, over the records alone. The screens' operations in
// CleanSuperViewController read their boxes and lists and then call these on
// their window's categories, so every rule can be checked without a widget.
//
// Marks: 1 on, 0 off, -1 mixed. Categories are addressed by `finder` (their
// position in the feature), items and children by `findex`, never by a
// table row, so the rules hold while a list is filtered or sorted.
class CleanSelection
{
public:
    CleanSelection() = delete;

    // (size in bytes, number of records)
    using SizeAndCount = std::pair<qint64, qint64>;

    // A click never leaves a box mixed: -1 reads as 1.
    static int clicked(int state) { return state == -1 ? 1 : state; }

    // --- select-all headers ---
    struct Header {
        int state = 0;
        QString title; // the English key: "Select All" or "Deselect All"
    };
    static Header header(const QList<int> &marks);
    // Over every category of the feature that lists something, shown or not.
    static Header categoryHeader(const QList<CategoryInfo> &categories);
    // Over every item (not child) of the category at position `cateFinder`;
    // -1 or a position outside the list reads no marks.
    static Header itemHeader(const QList<CategoryInfo> &categories, qint64 cateFinder);

    // --- plain rules ---
    // The category a table shows in `row` of `shown` (the feature's own
    // order when `shown` is the feature's list) takes `state` with all its
    // items and children.
    static void categoryClick(QList<CategoryInfo> &categories, const QList<CategoryInfo> &shown, int row, int state);
    // An item's box (`parent` null) or a child's box (`parent` its item) in
    // the category at `position`: an item with children takes them along, a
    // child's item becomes the combination of its children.
    static void itemClick(QList<CategoryInfo> &categories, qint64 position, const DetailInfoRef &item,
                          const DetailInfoRef &parent, int state);
    // The item header: every item of the category by its own position, its
    // children along when it has some, whatever the outline has expanded.
    static void itemHeaderClick(QList<CategoryInfo> &categories, qint64 position, int state);

    // --- duplicate-screen rules: every write goes to the all-files category ---
    // Every record of `records` (a set: with all its copies).
    static void duplicateCategoryClick(QList<CategoryInfo> &categories, qint64 allIndex,
                                       const QList<DetailInfoRef> &records, int state);
    static void duplicateItemClick(QList<CategoryInfo> &categories, qint64 allIndex, const DetailInfoRef &item,
                                   const DetailInfoRef &parent, int state);
    // Every expandable record among the outline's rows, with all its copies.
    static void duplicateItemHeaderClick(QList<CategoryInfo> &categories, qint64 allIndex,
                                         const QList<DetailInfoRef> &outlineRows, int state);
    // Every category's mark from its records' own marks; sizes untouched.
    static void duplicateUpdateMarks(QList<CategoryInfo> &categories);

    // --- category states and size sums ---
    // After a clean: marks and sizes from what is left (language folders
    // whose checked children are all gone become 0 with size 0).
    static QList<CategoryInfo> updateLeftCategoryState(QList<CategoryInfo> finishCategory);
    // Marks and sizes from the records' own marks and sizes.
    static QList<CategoryInfo> duplicateUpdateLeftCategoryState(QList<CategoryInfo> finishCategory);
    static qint64 getTotalSizeInCategory(const QList<CategoryInfo> &category);
    static SizeAndCount getTotalSizeAndFileNumberInCategory(const QList<CategoryInfo> &category);
    // Checked records, and the checked children of mixed records.
    static SizeAndCount getSelectSizeInCategory(const QList<CategoryInfo> &category);
    // The checked copies of the first category's sets; a copy inside a checked
    // folder adds no bytes of its own.
    static SizeAndCount getDuplicateSelectSizeTextField(const QList<CategoryInfo> &category);
    // Every record not off, each file (`findex`) once.
    static SizeAndCount getLargeAndOldFilesInCategory(const QList<CategoryInfo> &category);
    // Files present before a clean and missing after it, each once.
    static SizeAndCount getTotalSizeInLargeAndOldFilesCategory(const QList<CategoryInfo> &oldCategory,
                                                               const QList<CategoryInfo> &newCategory);
    // The localised "Selection", a blank and the byte count.
    static QString selectionText(qint64 size);
};
