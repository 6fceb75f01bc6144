#pragma once

#include "ui/kit/OutlineView.h"

#include <QComboBox>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The result screens' sort menu: a group of keys and a group of
// directions, one item of each marked; a pick moves its group's mark and,
// with the other group's mark, names the sort.
namespace sortmenu {

// Items carry their tag (keys up to 4, directions above) under this role
// and their mark as the check state.
constexpr int kSortTagRole = Qt::UserRole + 1;
struct SortMenuItem {
    int tag = 0;
    QString title; // as the user reads it
    bool on = false;
};
struct SortChoice {
    bool sorts = false; // false: the other group had no mark, only marks moved
    QString direction;  // lower-cased
    QString key;        // lower-cased
};
// Picking item `picked`: the marks of its group move to it; with the
// current item of the other group it names the sort. `english` turns a
// shown title into the title the sort words come from.
SortChoice pickSortItem(QList<SortMenuItem> &items, int picked, const std::function<QString(const QString &)> &english);
// The same on a menu whose items carry the tag role and check states.
SortChoice pickSortItem(QComboBox *menu, int picked, const std::function<QString(const QString &)> &english);
QList<SortMenuItem> sortMenuItems(const QComboBox *menu);
// The result screens' menu: "Name", "Size", "Date", "Selection" (tags 1 to
// 4), "Ascending" and "Descending" (5, 6); "Name" and "Ascending" marked,
// as the item lists start.
QComboBox *makeSortMenu(QWidget *parent);
// What the closed menu shows: the marked key and an arrow for the marked
// direction ("Size \u2193"); the current text when no key is marked.
QString sortMenuSummary(const QComboBox *menu);
// A pick in the sort menu `sender`: its marks move and, when the pick
// names a sort, `items` sorts; the outline redraws either way.
template <class ItemDD>
void sortItems(QObject *sender, ItemDD *items, OutlineView *outline,
               const std::function<QString(const QString &)> &english)
{
    auto *menu = qobject_cast<QComboBox *>(sender);
    if (!menu)
        return;
    const SortChoice choice = pickSortItem(menu, menu->currentIndex(), english);
    if (choice.sorts && items)
        items->sortData(choice.direction, choice.key);
    outline->reloadData();
}

} // namespace sortmenu
