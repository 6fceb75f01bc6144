/*
 * Owns the four maintenance panes and passes the workspace's commands to one of them, the item
 * list. Each command first goes through prepare(), which stores the category index and window on
 * the list, then refreshes the list and hands the command on. A pane change stores the category
 * before switching, so the list already knows what to show when it appears. Theme updates go to
 * the pane that is named.
 */
#include "ui/maintenance/MaintenanceTabViewController.h"

#include "ui/maintenance/MaintenanceCommonViewController.h"
#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"
#include "ui/maintenance/panes/MaintenanceSleepViewController.h"
#include "ui/shell/DarkBottomProtocol.h"

MaintenanceTabViewController::MaintenanceTabViewController(QWidget *parent) : TabViewController(parent)
{
    // The order of these calls must match the Pane enum, because panes are looked up by its
    // values. With another pane at index 0, the cast in commonView() gives null and the list
    // commands do nothing.
    setObjectName(QStringLiteral("MaintenanceTabViewController"));
    addTabViewItem(new MaintenanceCommonViewController);
    addTabViewItem(new MaintenanceBatteryViewController);
    addTabViewItem(new MaintenanceSleepViewController);
    addTabViewItem(new MaintenanceDNSViewController);
}

MaintenanceCommonViewController *MaintenanceTabViewController::commonView() const
{
    return qobject_cast<MaintenanceCommonViewController *>(childViewController(CommonPane));
}

MaintenanceCommonViewController *MaintenanceTabViewController::prepare(int toInt, ToolKitWindowProtocol *delegate)
{
    MaintenanceCommonViewController *common = commonView();
    if (!common)
        return nullptr;
    // A null delegate keeps the one set earlier; reloadCommonView() relies on this.
    if (delegate)
        common->delegate = delegate;
    common->currentTabSelectIndex = toInt;
    return common;
}

void MaintenanceTabViewController::transition(int oldInt, int toInt, Transition, int toCommonViewInt)
{
    // An index such as -1, used for a category without a pane, leaves both the shown pane and the
    // stored category untouched.
    if (toInt < 0 || toInt >= tabCount())
        return;
    MaintenanceCommonViewController *common = commonView();
    if (common)
        common->currentTabSelectIndex = toCommonViewInt;
    // Both tests are needed: the caller's idea of the old pane may differ from the one really
    // selected, and then the switch below must still run.
    if (oldInt == toInt && selectedTabViewItemIndex() == toInt) {
        // Already shown: no appearance comes, so the list is refreshed here.
        if (toInt == CommonPane && common)
            common->viewWillAppear();
        return;
    }
    setSelectedTabViewItemIndex(toInt);
}

void MaintenanceTabViewController::reloadCommonView(int, int toInt)
{
    if (MaintenanceCommonViewController *common = prepare(toInt, nullptr)) {
        // The list's own window is used only when no command has supplied a delegate yet.
        if (!common->delegate)
            common->delegate = common->toolkitWindow();
        common->viewWillAppear();
    }
}

// The list is refreshed for category toInt before the click is applied, so the action works on
// that category's rows. Without an item list, finish is not called.
void MaintenanceTabViewController::leftCategoryClickAction(int, int toInt, CheckBtn *sender,
                                                           ToolKitWindowProtocol *delegate,
                                                           std::function<void()> finish)
{
    if (MaintenanceCommonViewController *common = prepare(toInt, delegate)) {
        common->viewWillAppear();
        common->leftCategoryClickAction(sender, toInt, delegate, std::move(finish));
    }
}

void MaintenanceTabViewController::rightDetailAction(int, int toInt, CheckBtn *sender, ToolKitWindowProtocol *delegate,
                                                     std::function<void()> finish)
{
    if (MaintenanceCommonViewController *common = prepare(toInt, delegate)) {
        common->viewWillAppear();
        common->rightDetailAction(sender, toInt, delegate, std::move(finish));
    }
}

void MaintenanceTabViewController::searchKeyAction(int, int toInt, QObject *sender, ToolKitWindowProtocol *delegate)
{
    if (MaintenanceCommonViewController *common = prepare(toInt, delegate)) {
        common->viewWillAppear();
        common->searchKeyAction(sender);
    }
}

void MaintenanceTabViewController::sortByAction(int, int toInt, QObject *sender, ToolKitWindowProtocol *delegate)
{
    if (MaintenanceCommonViewController *common = prepare(toInt, delegate)) {
        common->viewWillAppear();
        common->sortByAction(sender);
    }
}

void MaintenanceTabViewController::updateView(int tabSelectIndex, int toInt)
{
    if (tabSelectIndex == CommonPane) {
        reloadCommonView(tabSelectIndex, toInt);
        return;
    }
    // The panes are held by their controller type, so this casts across to the protocol; a pane
    // that does not implement it is skipped.
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(childViewController(tabSelectIndex));
        dark && dark->respondsToUpdateView())
        dark->updateView();
}
