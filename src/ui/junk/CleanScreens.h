#pragma once

#include "core/FeatureInfo.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/shell/TabViewController.h"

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
class ViewController;

// What the scan and result screens of a cleaning feature window share
// beyond their base class: finding the tab controller, switching tabs,
// the panes around the result screens and the size a clean frees.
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

} // namespace cleanscreens
