#include "ui/maintenance/panes/MaintenanceSleepViewController.h"

bool MaintenanceSleepViewController::isSleep()
{
    return false;
}

bool MaintenanceSleepViewController::sleepAction(QObject *)
{
    return false;
}

void MaintenanceSleepViewController::stopSleepAction(QObject *)
{
}

