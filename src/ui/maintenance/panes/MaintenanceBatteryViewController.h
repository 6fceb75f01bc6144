#pragma once

#include "engines/metrics/Battery.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QStringList>

class QHBoxLayout;
class QLabel;
#include <QTimer>

// The battery pane: eight readings, the health verdict, the charging line
// and a charge gauge, rebuilt from fresh readings every 5 s while shown. A
// machine without a battery shows only the title and description.
class MaintenanceBatteryViewController : public ToolKitSuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit MaintenanceBatteryViewController(QWidget *parent = nullptr);
    ~MaintenanceBatteryViewController() override;

    static const QStringList &batteryInfo();

    void viewWillAppear() override;
    void viewDidDisappear() override;
    void setDrakTopShadowView() override {}
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;

    // One refresh: the grid, the status line and the gauge, rebuilt.
    void updateViews();
    QTimer *timer() const { return m_timer; }

    QLabel *titleTextField = nullptr;
    QLabel *descTextField = nullptr;
    QWidget *batteryInfoCustomView = nullptr;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPane();
    void showSteps();
    void setInfoView();
    void drawBatteryProgressView();
    void placeFill();

    Battery m_battery;
    QPointer<QTimer> m_timer;
    QPointer<QHBoxLayout> m_gaugeRow;
};
