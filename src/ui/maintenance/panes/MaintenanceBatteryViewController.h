#pragma once

#include "engines/metrics/Battery.h"
#include "ui/maintenance/panes/MaintenancePane.h"

#include <QPointer>
#include <QStringList>

#include <QTimer>

class QHBoxLayout;

// The battery pane: eight readings, the health verdict, the charging line
// and a charge gauge, rebuilt from fresh readings every 5 s while shown. A
// machine without a battery shows only the title and description.
class MaintenanceBatteryViewController : public MaintenancePane
{
    Q_OBJECT
public:
    explicit MaintenanceBatteryViewController(QWidget *parent = nullptr);
    ~MaintenanceBatteryViewController() override;

    static const QStringList &batteryInfo();

    // The battery test, then the readings, refreshed on a timer.
    void setView() override;
    void viewDidDisappear() override;
    void updateView() override;

    // One refresh: the grid, the status line and the gauge, rebuilt.
    void updateViews();
    QTimer *timer() const { return m_timer; }

    QWidget *batteryInfoCustomView = nullptr;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void layoutPane() override;
    void refillAfterResize() override;

private:
    void setInfoView();
    void drawBatteryProgressView();
    void placeFill();

    Battery m_battery;
    QPointer<QTimer> m_timer;
    QPointer<QHBoxLayout> m_gaugeRow;
};
