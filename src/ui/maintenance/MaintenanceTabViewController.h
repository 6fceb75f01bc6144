#pragma once

#include "ui/shell/TabViewController.h"

#include <functional>

class CheckBtn;
class MaintenanceCommonViewController;
class ToolKitWindowProtocol;

// The maintenance workspace's pane switcher: one pane per category kind,
// in this fixed order: 0 the item list, 1 battery, 2 keep-awake, 3 DNS.
// Panes change without animation; the item list is told which category to
// show and gets the workspace's check-box, search and sort commands.
class MaintenanceTabViewController : public TabViewController
{
    Q_OBJECT
public:
    enum Pane { CommonPane = 0, BatteryPane = 1, SleepPane = 2, DNSPane = 3 };

    explicit MaintenanceTabViewController(QWidget *parent = nullptr);

    MaintenanceCommonViewController *commonView() const;

    // Shows pane `toInt` in place of `oldInt`; the item list shows category
    // `toCommonViewInt`. A pane index outside the four shows nothing new.
    void transition(int oldInt, int toInt, Transition option, int toCommonViewInt);
    using TabViewController::transition;
    // The item list, already shown, shows category `toInt` now.
    void reloadCommonView(int tabSelectIndex, int toInt);
    void leftCategoryClickAction(int tabSelectIndex, int toInt, CheckBtn *sender, ToolKitWindowProtocol *delegate,
                                 std::function<void()> finish);
    void rightDetailAction(int tabSelectIndex, int toInt, CheckBtn *sender, ToolKitWindowProtocol *delegate,
                           std::function<void()> finish);
    void searchKeyAction(int tabSelectIndex, int toInt, QObject *sender, ToolKitWindowProtocol *delegate);
    void sortByAction(int tabSelectIndex, int toInt, QObject *sender, ToolKitWindowProtocol *delegate);
    // Redraws the pane `tabSelectIndex` for the theme.
    void updateView(int tabSelectIndex, int toInt);

private:
    // The item list made ready for category `toInt` of the window.
    MaintenanceCommonViewController *prepare(int toInt, ToolKitWindowProtocol *delegate);
};
