#pragma once

#include "ui/shell/ViewController.h"

#include <QPointer>
#include <QTimer>

class QLabel;
class QPushButton;
class StatusDetailMemoryView;
class UsageGraphView;

// The menu-bar popover's content: four bar graphs and the battery gauge,
// refreshed by timers that run only while the popover is shown
// (processor and memory every 2 s, disk and battery every 5 s).
class StatusViewController : public ViewController
{
    Q_OBJECT
public:
    explicit StatusViewController(QWidget *parent = nullptr);

    void viewDidAppear() override;
    void viewDidDisappear() override;
    // The timers' action: "cpu", "memory", "disk" or "battery"; others are ignored.
    void startTimer(const QString &tag);
    // Brings the main window forward (making it when there is none) and closes the popover.
    void showMainWindow(QObject *sender);

    UsageGraphView *cpuView = nullptr;
    UsageGraphView *memoryView = nullptr;
    UsageGraphView *dbView = nullptr;
    UsageGraphView *batteryView = nullptr;
    StatusDetailMemoryView *rippleView = nullptr;
    QLabel *memoryLable = nullptr;
    QPushButton *optimizeBtn = nullptr;
    QPointer<QTimer> cpuTimer, memoryTimer, dbTimer, batteryTimer;

protected:
    void loadView() override;

private:
    QTimer *makeTimer(QPointer<QTimer> &timer, int interval, const QString &tag);
    void stopTimers();
    // The button and the page in the theme of the current appearance.
    void applyTheme();
};
