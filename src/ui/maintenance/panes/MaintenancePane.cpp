/*
 * Gives panes one order of work: load, lay out, then fill. Appearing loads the view if needed
 * before setView touches its labels, and a resize before loading is ignored because the labels do
 * not exist yet.
 */
#include "ui/maintenance/panes/MaintenancePane.h"

#include "ui/kit/NamedViews.h"

#include <QLabel>

MaintenancePane::MaintenancePane(QWidget *parent) : ToolKitSuperViewController(parent) {}

void MaintenancePane::makeHeading()
{
    titleTextField = namedviews::make<QLabel>(this, "titleTextField");
    descTextField = namedviews::make<QLabel>(this, "descTextField");
    descTextField->setWordWrap(true);
}

int MaintenancePane::layoutHeading()
{
    // Leaves 40 on each side and never goes below 340: a pane 300 wide gives 420 - 80 = 340, one
    // 1000 wide gives 920.
    const int w = qMax(width(), 420) - 80;
    titleTextField->setGeometry(40, 24, w, 30);
    descTextField->setGeometry(40, 58, w, 40);
    return w;
}

void MaintenancePane::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setView();
}

void MaintenancePane::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    if (!isViewLoaded())
        return;
    layoutPane();
    refillAfterResize();
}
