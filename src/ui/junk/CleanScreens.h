#pragma once

#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "engines/clean/CleanServiceProtocol.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/shell/TabViewController.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CheckBtn;
class CleanBottomTabViewController;
class OutlineView;
class QLabel;
class TableView;
class View;
class QComboBox;
class ViewController;

// What the scan and result screens of a cleaning feature window share
// beyond their base class: finding the tab controller, switching tabs,
// the result screens' sort menu and the size a clean frees.
namespace cleanscreens {

CleanBottomTabViewController *tabControllerOf(const ViewController *screen);
// The screen table's tab for a feature title and a screen status; none for
// a key the table lacks.
std::optional<int> tabIndex(const QString &title, const QString &status);
// Notes the feature's new screen status in the root screen and slides from
// the selected tab to `index`.
void switchTab(CleanBottomTabViewController *tabs, const QString &title, CleanSuperViewController::statusEnum status,
               int index, TabViewController::Transition option);

// The result screens' widgets, named as the screens' outlets: a plain
// panel, a text field, the category list (its rows' boxes go to
// `categoryBox`) and the item list whose rows are item cells registered
// under `cellName` (their boxes go to `itemBox`).
using namedviews::makeLabel;
using namedviews::makePanel;
using twopane::makeCategoryTable;
using twopane::makeItemOutline;

// Fills the screen's background with one colour.
using twopane::setBackground;

// The result screens take the window's whole height: the top bar's pane
// is hidden once a result screen is in view (then `shown` runs) and comes
// back when it leaves.
void showResultPanes(ViewController *screen, std::function<void()> shown);
void showScanPanes(ViewController *screen);

// Bytes the categories hold: each record's size, or for a record with
// children the sizes of the children it still has. Taken before and after
// a clean, the difference is what the clean removed, children included.
qint64 heldSize(const QList<CategoryInfo> &categories);

// The checked items that a search hides: a clean removes them although
// the lists do not show them, so the confirmation names them.
struct HiddenSelection {
    qint64 count = 0;
    qint64 size = 0;
};
HiddenSelection hiddenSelection(const QList<CategoryInfo> &categories, const QString &keyword);
// The confirmation's text: `question` first, then, when the search hides
// checked items, a line with their number and size.
QString confirmationText(const QString &question, const QList<CategoryInfo> &categories, const QString &keyword);

// One note per item a clean left because another file system is mounted
// at it or inside it, naming the item.
QStringList heldMountNotes(const QStringList &items);

// The progress bar's range for fractions 0 to 1.
constexpr int kProgressScale = 1000;

// Hands a clean's reports to a result screen on the main queue, while the
// screen lives (the clean engine holds its receiver weakly, the screen
// holds this).
template <class Screen>
class MainQueueCleanReceiver final : public CleanServiceProtocol
{
public:
    explicit MainQueueCleanReceiver(Screen *screen) : m_screen(screen) {}
    void allFinish(const CleanOutcome &outcome) override
    {
        DispatchQueue::main()->async([screen = m_screen, outcome] {
            if (screen)
                screen->allFinish(outcome);
        });
    }
    void progress(qint64, const QString &) override {}
    void percent(float percent) override
    {
        DispatchQueue::main()->async([screen = m_screen, percent] {
            if (screen)
                screen->percent(percent);
        });
    }

private:
    QPointer<Screen> m_screen;
};

// --- the sort menu ---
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

} // namespace cleanscreens
