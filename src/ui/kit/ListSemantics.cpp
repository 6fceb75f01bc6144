/*
 * Narrows and orders lists of records by keyword and by sort key. The filters return a new list in
 * the order of the given one and leave their input alone, while the sorts rearrange the caller's
 * list. Each filter comes down to `containsKeyword`, and each sort turns the direction into a
 * flag, picks a key by its exact text and leaves the ordering to `sortByKey`.
 */
#include "ui/kit/ListSemantics.h"

#include <QLocale>

namespace listsemantics {

namespace {

// `title` fetches the text to match, so one loop serves records held by value and those reached
// through a ref.
template <class T, class Title>
QList<T> filterByTitle(const QList<T> &list, const QString &keyword, Title title)
{
    if (keyword.isEmpty())
        return list;
    QList<T> kept;
    for (const T &item : list) {
        if (containsKeyword(title(item), keyword))
            kept.append(item);
    }
    return kept;
}

} // namespace

bool containsKeyword(const QString &text, const QString &keyword)
{
    if (keyword.isEmpty())
        return true;
    // Both sides are lowered by the same locale, or equal letters might not meet: "PORT" is found
    // in "Report" because "port" lies in "report".
    const QLocale locale;
    return locale.toLower(text).contains(locale.toLower(keyword));
}

bool isAscending(const QString &sortDirection)
{
    // The test is case-sensitive, so "Ascending" or an empty text sorts descending.
    return sortDirection == QLatin1String("ascending");
}

QList<CategoryInfo> filterCategories(const QList<CategoryInfo> &categories, const QString &keyword)
{
    if (keyword.isEmpty())
        return categories;
    QList<CategoryInfo> kept;
    for (const CategoryInfo &category : categories) {
        CategoryInfo copy = category;
        // Only the copy's items are narrowed; the caller's category keeps its full list. With
        // items "Cache" and "Logs", the keyword "log" leaves "Logs" alone.
        copy.details = filterDetails(category.details, keyword);
        // A category's own title is not looked at, so one whose title matches still goes when none
        // of its items do.
        if (!copy.details.isEmpty())
            kept.append(std::move(copy));
    }
    return kept;
}

void sortCategories(QList<CategoryInfo> &categories, const QString &sortDirection, const QString &sortBy)
{
    const bool ascending = isAscending(sortDirection);
    // The key function runs twice for each comparison, so it should stay as cheap as reading a
    // field.
    if (sortBy == QLatin1String("name"))
        sortByKey(categories, ascending, [](const CategoryInfo &c) { return c.title; });
    else if (sortBy == QLatin1String("size"))
        sortByKey(categories, ascending, [](const CategoryInfo &c) { return c.size; });
}

QList<DetailInfoRef> filterDetails(const QList<DetailInfoRef> &details, const QString &keyword)
{
    // The ref is followed without a null test: the list must hold no null entries once a keyword
    // is given.
    return filterByTitle(details, keyword, [](const DetailInfoRef &d) { return d->title; });
}

void sortDetails(QList<DetailInfoRef> &details, const QString &sortDirection, const QString &sortBy)
{
    const bool ascending = isAscending(sortDirection);
    if (sortBy == QLatin1String("name")) {
        sortByKey(details, ascending, [](const DetailInfoRef &d) { return d->title; });
    } else if (sortBy == QLatin1String("size")) {
        sortByKey(details, ascending, [](const DetailInfoRef &d) { return d->size; });
    } else if (sortBy == QLatin1String("date")) {
        sortByKey(details, ascending, [](const DetailInfoRef &d) { return d->date; });
    } else if (sortBy == QLatin1String("selection")) {
        // Checked first whichever the direction; mixed counts as unchecked.
        sortByKey(details, true, [](const DetailInfoRef &d) { return d->state == 1 ? 0 : 1; });
    }
}

QList<FolderInfoRef> filterFiles(const QList<FolderInfoRef> &files, const QString &keyword)
{
    return filterByTitle(files, keyword, [](const FolderInfoRef &f) { return f->name; });
}

void sortFiles(QList<FolderInfoRef> &files, const QString &sortDirection, const QString &sortBy)
{
    const bool ascending = isAscending(sortDirection);
    if (sortBy == QLatin1String("name"))
        sortByKey(files, ascending, [](const FolderInfoRef &f) { return f->name; });
    else if (sortBy == QLatin1String("size"))
        sortByKey(files, ascending, [](const FolderInfoRef &f) { return f->size; });
    else if (sortBy == QLatin1String("date"))
        sortByKey(files, ascending, [](const FolderInfoRef &f) { return f->date; });
}

QList<Category> filterSummaryCategories(const QList<Category> &categories, const QString &keyword)
{
    return filterByTitle(categories, keyword, [](const Category &c) { return c.title; });
}

// The records themselves change places, so a reference or row number taken before the sort may
// name another category afterwards.
void sortSummaryCategories(QList<Category> &categories, const QString &sortDirection, const QString &sortBy)
{
    const bool ascending = isAscending(sortDirection);
    if (sortBy == QLatin1String("name"))
        sortByKey(categories, ascending, [](const Category &c) { return c.title; });
    else if (sortBy == QLatin1String("size"))
        sortByKey(categories, ascending, [](const Category &c) { return c.size; });
}

QString shortened(const QString &text, int limit)
{
    // The limit does not count the dots: with 40, a text of 40 units stays whole and one of 41
    // becomes 43 units long.
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QStringLiteral("...");
}

} // namespace listsemantics
