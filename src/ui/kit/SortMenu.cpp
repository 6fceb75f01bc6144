/*
 * Keeps one mark among the sort keys and one among the directions of a combo box, and turns the
 * two into a sort. The rule itself works on a plain list; the combo box overload copies the items
 * out, applies the rule and writes the marks back as check states. Tags decide the group, 4 and
 * below for keys and above 4 for directions, so shown titles may change without moving an item to
 * the other group. The closed box paints a summary of the marks instead of its current text.
 */
#include "ui/kit/SortMenu.h"

#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace sortmenu {

// With "Name" and "Ascending" marked, picking "Descending" (tag 6) clears "Ascending", finds
// "Name" still marked in the other group and returns direction "descending" with key "name". Words
// pass through `english` before lower-casing, so the result doesn't depend on the language shown.
SortChoice pickSortItem(QList<SortMenuItem> &items, int picked, const std::function<QString(const QString &)> &english)
{
    SortChoice choice;
    // An index outside the list, such as the -1 of a combo box without a current item, leaves the
    // marks as they are and names no sort.
    if (picked < 0 || picked >= items.size())
        return choice;
    const bool directionPicked = items.at(picked).tag > 4;
    const QString pickedWord = english(items.at(picked).title).toLower();
    for (SortMenuItem &item : items) {
        const bool isDirection = item.tag > 4;
        if (isDirection == directionPicked) {
            item.on = false;
        } else if (item.on) {
            const QString word = english(item.title).toLower();
            choice.sorts = true;
            choice.direction = directionPicked ? pickedWord : word;
            choice.key = directionPicked ? word : pickedWord;
        }
    }
    // Set after the loop, which cleared the picked item along with its group; picking an already
    // marked item therefore keeps its mark.
    items[picked].on = true;
    return choice;
}

// An item without the tag role reads as tag 0 and so counts as a key.
QList<SortMenuItem> sortMenuItems(const QComboBox *menu)
{
    QList<SortMenuItem> items;
    for (int i = 0; i < menu->count(); ++i)
        items.append({menu->itemData(i, kSortTagRole).toInt(), menu->itemText(i),
                      menu->itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked});
    return items;
}

SortChoice pickSortItem(QComboBox *menu, int picked, const std::function<QString(const QString &)> &english)
{
    QList<SortMenuItem> items = sortMenuItems(menu);
    const SortChoice choice = pickSortItem(items, picked, english);
    for (int i = 0; i < items.size(); ++i)
        menu->setItemData(i, items.at(i).on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return choice;
}

namespace {

// The closed menu shows the sort in force, not the last word picked: a
// picked "Descending" alone would not say what is descending.
class SortMenu final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Only the text of the style option is replaced. The current index stays the last pick, which
    // `sortItems` reads.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = sortMenuSummary(this);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

QString sortMenuSummary(const QComboBox *menu)
{
    QString key;
    bool descending = false;
    for (const SortMenuItem &item : sortMenuItems(menu)) {
        if (!item.on)
            continue;
        if (item.tag <= 4)
            key = item.title;
        else
            descending = item.tag == 6;
    }
    if (key.isEmpty())
        return menu->currentText();
    return key + (descending ? QStringLiteral(" \u2193") : QStringLiteral(" \u2191"));
}

QComboBox *makeSortMenu(QWidget *parent)
{
    auto *sortBtn = new SortMenu(parent);
    sortBtn->setObjectName(QStringLiteral("sortBtn"));
    auto *menu = new QStandardItemModel(sortBtn);
    const QList<std::pair<QString, int>> items{{QStringLiteral("Name"), 1},      {QStringLiteral("Size"), 2},
                                               {QStringLiteral("Date"), 3},      {QStringLiteral("Selection"), 4},
                                               {QStringLiteral("Ascending"), 5}, {QStringLiteral("Descending"), 6}};
    for (const auto &[title, tag] : items) {
        auto *item = new QStandardItem(title);
        item->setData(tag, kSortTagRole);
        const bool marked = title == QLatin1String("Name") || title == QLatin1String("Ascending");
        item->setData(marked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        // The items are not user-checkable, so a click in the list does not toggle a mark by
        // itself; the marks move through `pickSortItem`.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        menu->appendRow(item);
    }
    sortBtn->setModel(menu);
    return sortBtn;
}

} // namespace sortmenu
