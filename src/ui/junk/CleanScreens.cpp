#include "ui/junk/CleanScreens.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/CleanSuperViewController.h"

#include "core/ByteCount.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"

#include <QComboBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QSplitter>
#include <QStandardItemModel>

namespace cleanscreens {

namespace {

QSplitter *rootSplitOf(ViewController *screen)
{
    CleanBottomTabViewController *tabs = tabControllerOf(screen);
    auto *root = tabs ? qobject_cast<CleanRootViewController *>(tabs->parentViewController()) : nullptr;
    return root ? root->splitView.data() : nullptr;
}

} // namespace

CleanBottomTabViewController *tabControllerOf(const ViewController *screen)
{
    return screen ? qobject_cast<CleanBottomTabViewController *>(screen->parentViewController()) : nullptr;
}

std::optional<int> tabIndex(const QString &title, const QString &status)
{
    const QHash<QString, int> &table = CleanSuperViewController::ViewDictionary();
    const auto it = table.constFind(title + status);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

void switchTab(CleanBottomTabViewController *tabs, const QString &title, CleanSuperViewController::statusEnum status,
               int index, TabViewController::Transition option)
{
    if (!tabs)
        return;
    if (tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, status);
    tabs->transition(tabs->selectedTabViewItemIndex(), index, option);
}

void showResultPanes(ViewController *screen, std::function<void()> shown)
{
    if (QSplitter *split = rootSplitOf(screen)) {
        if (split->count() > 2 && split->widget(2))
            split->widget(2)->show();
        if (split->count() > 0 && split->widget(0))
            split->widget(0)->hide();
    }
    if (shown)
        shown();
}

void showScanPanes(ViewController *screen)
{
    if (QSplitter *split = rootSplitOf(screen); split && split->count() > 0 && split->widget(0))
        split->widget(0)->show();
}

QStringList heldMountNotes(const QStringList &items)
{
    return CleanOutcome::heldMountNotes(items);
}

qint64 heldSize(const QList<CategoryInfo> &categories)
{
    qint64 total = 0;
    for (const CategoryInfo &category : categories) {
        for (const DetailInfoRef &record : category.details) {
            if (record->children.isEmpty()) {
                total += record->size;
                continue;
            }
            for (const DetailInfoRef &child : record->children)
                total += child->size;
        }
    }
    return total;
}

HiddenSelection hiddenSelection(const QList<CategoryInfo> &categories, const QString &keyword)
{
    HiddenSelection hidden;
    if (keyword.isEmpty())
        return hidden;
    const auto count = [&hidden](const DetailInfoRef &item) {
        // What the clean engine removes: checked records without children.
        if (item->state != 1)
            return;
        ++hidden.count;
        hidden.size += item->size;
    };
    for (const CategoryInfo &category : categories) {
        const QList<DetailInfoRef> shown = listsemantics::filterDetails(category.details, keyword);
        for (const DetailInfoRef &record : category.details) {
            if (shown.contains(record))
                continue;
            if (record->children.isEmpty())
                count(record);
            for (const DetailInfoRef &child : record->children)
                count(child);
        }
    }
    return hidden;
}

QString confirmationText(const QString &question, const QList<CategoryInfo> &categories, const QString &keyword)
{
    const HiddenSelection hidden = hiddenSelection(categories, keyword);
    if (hidden.count == 0)
        return question;
    return question + QLatin1Char('\n')
        + SwitchLanguageService::getLocalString(
              QStringLiteral("Items hidden by the search that will also be deleted: %1 (%2)"))
              .arg(hidden.count)
              .arg(ByteCount::string(hidden.size));
}

SortChoice pickSortItem(QList<SortMenuItem> &items, int picked, const std::function<QString(const QString &)> &english)
{
    SortChoice choice;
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
    items[picked].on = true;
    return choice;
}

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

} // namespace cleanscreens

namespace cleanscreens {

namespace {

// The closed menu shows the sort in force, not the last word picked: a
// picked "Descending" alone would not say what is descending.
class SortMenu final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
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
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        menu->appendRow(item);
    }
    sortBtn->setModel(menu);
    return sortBtn;
}

} // namespace cleanscreens
