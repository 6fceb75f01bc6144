/*
 * Works out tick marks, sizes and counts for lists of categories, their records and the records'
 * children. A mark is 1 for on, 0 for off and -1 for mixed. The click methods translate a row or
 * header into indexes for Modules::updateState, which changes the marks; the header methods derive
 * a header's box and label from marks, and the remaining ones total sizes or refresh category
 * marks. Nothing is kept between calls: the caller's lists hold the state.
 */
#include "ui/clean/CleanSelection.h"

#include "core/ByteCount.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/duplicates/DuplicateService.h"

#include <QHash>
#include <QSet>

namespace {

const QString kSelectAll = QStringLiteral("Select All");
const QString kDeselectAll = QStringLiteral("Deselect All");

// Counts of the marks 1, 0 and -1 over one list.
struct Tally {
    // The three counts add up to the number of marks added; whatever is neither 1 nor 0 counts as
    // mixed.
    qint64 on = 0, off = 0, mixed = 0;
    void add(int state)
    {
        if (state == 1)
            ++on;
        else if (state == 0)
            ++off;
        else
            ++mixed;
    }
    // `count` must be the number of marks added. An empty list is off; three marks 1, 1, 0 give on
    // = 2 and off = 1, neither equal to 3, so the parent is mixed.
    int parentState(qint64 count) const
    {
        if (count == 0 || off == count)
            return 0;
        return on == count ? 1 : -1;
    }
};

// A record's mark and size from all its children, checked or not.
void updateChildDetail(const DetailInfoRef &record)
{
    // The size covers unticked children too: one of 10 ticked and one of 20 unticked give size 30
    // and mark -1.
    qint64 size = 0;
    Tally tally;
    for (const DetailInfoRef &child : record->children) {
        size += child->size;
        tally.add(child->state);
    }
    record->size = size;
    record->state = tally.parentState(record->children.size());
}

} // namespace

// The label offers deselecting only when all marks are 1. Any other list, an empty one included,
// offers selecting.
CleanSelection::Header CleanSelection::header(const QList<int> &marks)
{
    if (marks.isEmpty())
        return {0, kSelectAll};
    Tally tally;
    for (int m : marks)
        tally.add(m);
    if (tally.mixed > 0)
        return {-1, kSelectAll};
    if (tally.on == marks.size())
        return {1, kDeselectAll};
    if (tally.off == marks.size())
        return {0, kSelectAll};
    // Reached with ones and zeros but no -1, such as 1, 0, 1: the header is mixed though no single
    // mark is.
    return {-1, kSelectAll};
}

CleanSelection::Header CleanSelection::categoryHeader(const QList<CategoryInfo> &categories)
{
    // A category that lists nothing has no mark to add (its box shows none).
    QList<int> marks;
    for (const CategoryInfo &c : categories)
        if (!c.details.isEmpty())
            marks << c.state;
    return header(marks);
}

// An index outside the list leaves `marks` empty, so the header reads as off.
CleanSelection::Header CleanSelection::itemHeader(const QList<CategoryInfo> &categories, qint64 cateFinder)
{
    QList<int> marks;
    if (cateFinder >= 0 && cateFinder < categories.size())
        for (const DetailInfoRef &d : categories.at(cateFinder).details)
            marks << d->state;
    return header(marks);
}

void CleanSelection::categoryClick(QList<CategoryInfo> &categories, const QList<CategoryInfo> &shown, int row,
                                   int state)
{
    // A shown row need not have the same index in the full list, so the category's own `finder` is
    // what gets passed on.
    const qint64 position = row >= 0 && row < shown.size() ? shown.at(row).finder : 0;
    Modules::updateState(state, categories, position, -1, -1);
}

// Three cases choose the indexes: a child is addressed through its parent's and its own `findex`,
// a record with children passes -1 in the child's place, and a record without children passes no
// child index.
void CleanSelection::itemClick(QList<CategoryInfo> &categories, qint64 position, const DetailInfoRef &item,
                               const DetailInfoRef &parent, int state)
{
    if (!item)
        return;
    if (parent)
        Modules::updateState(state, categories, position, parent->findex, item->findex);
    else if (!item->children.isEmpty())
        Modules::updateState(state, categories, position, item->findex, -1);
    else
        Modules::updateState(state, categories, position, item->findex, std::nullopt);
}

void CleanSelection::itemHeaderClick(QList<CategoryInfo> &categories, qint64 position, int state)
{
    if (position < 0 || position >= categories.size())
        return;
    // A copy of the list, so the loop keeps its own items while updateState works on `categories`.
    const QList<DetailInfoRef> items = categories.at(position).details;
    for (const DetailInfoRef &item : items)
        itemClick(categories, position, item, nullptr, state);
}

// The clicked row stands for a group of records, which are updated one by one within the category
// at `allIndex`.
void CleanSelection::duplicateCategoryClick(QList<CategoryInfo> &categories, qint64 allIndex,
                                            const QList<DetailInfoRef> &records, int state)
{
    for (const DetailInfoRef &record : records)
        Modules::updateState(state, categories, allIndex, record->findex, -1);
}

void CleanSelection::duplicateItemClick(QList<CategoryInfo> &categories, qint64 allIndex, const DetailInfoRef &item,
                                        const DetailInfoRef &parent, int state)
{
    itemClick(categories, allIndex, item, parent, state);
}

void CleanSelection::duplicateItemHeaderClick(QList<CategoryInfo> &categories, qint64 allIndex,
                                              const QList<DetailInfoRef> &outlineRows, int state)
{
    // Rows without children are skipped: in an outline these are the copies, and the -1 sent with
    // their set stands in the child's place.
    for (const DetailInfoRef &row : outlineRows)
        if (row && !row->children.isEmpty())
            Modules::updateState(state, categories, allIndex, row->findex, -1);
}

// Refreshes the category marks only; the sizes are left as they are.
void CleanSelection::duplicateUpdateMarks(QList<CategoryInfo> &categories)
{
    for (CategoryInfo &c : categories)
        c.state = Modules::calculateParentState(c.details);
}

// The list is a copy, but its records are reached through references: new category marks and sizes
// appear in the returned list, while changes to a record also reach the caller's.
QList<CategoryInfo> CleanSelection::updateLeftCategoryState(QList<CategoryInfo> finishCategory)
{
    for (CategoryInfo &category : finishCategory) {
        Tally tally;
        qint64 size = 0;
        const bool languages = category.type == CategoryKind::Localization;
        for (const DetailInfoRef &record : category.details) {
            // A ticked language record is worked out again from the children it still has; with
            // none left it becomes off with size 0, so it adds nothing to the category.
            if (record->state == 1 && languages) {
                if (record->children.isEmpty()) {
                    record->size = 0;
                    record->state = 0;
                } else {
                    updateChildDetail(record);
                }
            } else if (record->state == -1 && !record->children.isEmpty()) {
                updateChildDetail(record);
            }
            // Must follow the update above, so that the category is tallied from the record's new
            // mark and size.
            tally.add(record->state);
            size += record->size;
        }
        category.state = tally.parentState(category.details.size());
        category.size = size;
    }
    return finishCategory;
}

// Unlike updateLeftCategoryState, takes the records' marks and sizes as they stand and derives
// only the category's.
QList<CategoryInfo> CleanSelection::duplicateUpdateLeftCategoryState(QList<CategoryInfo> finishCategory)
{
    for (CategoryInfo &category : finishCategory) {
        Tally tally;
        qint64 size = 0;
        for (const DetailInfoRef &record : category.details) {
            tally.add(record->state);
            size += record->size;
        }
        category.state = tally.parentState(category.details.size());
        category.size = size;
    }
    return finishCategory;
}

qint64 CleanSelection::getTotalSizeInCategory(const QList<CategoryInfo> &category)
{
    return getTotalSizeAndFileNumberInCategory(category).first;
}

// Counts records whatever their marks; children are not counted on their own.
CleanSelection::SizeAndCount CleanSelection::getTotalSizeAndFileNumberInCategory(const QList<CategoryInfo> &category)
{
    qint64 size = 0, count = 0;
    for (const CategoryInfo &c : category)
        for (const DetailInfoRef &d : c.details) {
            size += d->size;
            ++count;
        }
    return {size, count};
}

// A ticked record counts once with its full size, a mixed one through its ticked children. A
// ticked record of 100 and a mixed one with children of 30 ticked and 20 unticked give size 130
// and count 2.
CleanSelection::SizeAndCount CleanSelection::getSelectSizeInCategory(const QList<CategoryInfo> &category)
{
    qint64 size = 0, count = 0;
    for (const CategoryInfo &c : category)
        for (const DetailInfoRef &d : c.details) {
            if (d->state == 1) {
                size += d->size;
                ++count;
            } else if (d->state == -1) {
                for (const DetailInfoRef &child : d->children)
                    if (child->state == 1) {
                        size += child->size;
                        ++count;
                    }
            }
        }
    return {size, count};
}

// Looks at the first category alone. The count is of ticked copies, while the size comes from
// DuplicateService.
CleanSelection::SizeAndCount CleanSelection::getDuplicateSelectSizeTextField(const QList<CategoryInfo> &category)
{
    qint64 count = 0;
    if (category.isEmpty())
        return {0, 0};
    for (const DetailInfoRef &set : category.first().details)
        for (const DetailInfoRef &copy : set->children)
            count += copy->state == 1 ? 1 : 0;
    return {DuplicateService::selectedSize(category.first().details), count};
}

CleanSelection::SizeAndCount CleanSelection::getLargeAndOldFilesInCategory(const QList<CategoryInfo> &category)
{
    // Keyed by `findex`, so a file listed under several categories counts once: `findex` 7 with
    // size 50 in two of them gives size 50 and count 1.
    QHash<qint64, qint64> sizes;
    for (const CategoryInfo &c : category)
        for (const DetailInfoRef &d : c.details)
            if (d->state != 0)
                sizes.insert(d->findex, d->size);
    qint64 size = 0;
    for (qint64 s : std::as_const(sizes))
        size += s;
    return {size, sizes.size()};
}

// Totals what is in the old list but no longer in the new one, matched by `findex`. Old records 1,
// 2 and 3 of sizes 10, 20 and 30 with only 2 left give size 40 and count 2; records found only in
// the new list are ignored.
CleanSelection::SizeAndCount
CleanSelection::getTotalSizeInLargeAndOldFilesCategory(const QList<CategoryInfo> &oldCategory,
                                                       const QList<CategoryInfo> &newCategory)
{
    QHash<qint64, DetailInfoRef> before;
    for (const CategoryInfo &c : oldCategory)
        for (const DetailInfoRef &d : c.details)
            before.insert(d->findex, d);
    QSet<qint64> after;
    for (const CategoryInfo &c : newCategory)
        for (const DetailInfoRef &d : c.details)
            after.insert(d->findex);
    qint64 size = 0, count = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.contains(it.key()))
            continue;
        size += it.value()->size;
        ++count;
    }
    return {size, count};
}

QString CleanSelection::selectionText(qint64 size)
{
    return SwitchLanguageService::getLocalString(QStringLiteral("Selection")) + QLatin1Char(' ')
        + ByteCount::string(size);
}
