#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

class MaintenanceSleepViewController : public ToolKitSuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    using ToolKitSuperViewController::ToolKitSuperViewController;

    // True while a keep-awake run this pane started is in force (one for the application).
    static bool isSleep();
    // Starts keep-awake for the chosen duration; false (nothing started) when none is chosen.
    bool sleepAction(QObject *sender);
    void stopSleepAction(QObject *sender);
    void setDrakTopShadowView() override {}

signals:
    // The keep-awake tool ended (time-out, stop or failure): the workspace refreshes its bar.
    void sleepEnded();
};
