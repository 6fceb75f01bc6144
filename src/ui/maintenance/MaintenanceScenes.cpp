/*
 * Registers the two maintenance screens by name with the bottom-tab container. Only factories are
 * stored here: each call of a lambda makes a new controller, so no screen is built at
 * registration.
 */
#include "ui/maintenance/MaintenanceScenes.h"

#include "ui/maintenance/MaintenanceOverViewViewController.h"
#include "ui/maintenance/MaintenanceRootViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerMaintenanceScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("MaintenanceOverview"),
                                                       [] { return new MaintenanceOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("MaintenanceRootview"),
                                                       [] { return new MaintenanceRootViewController; });
}
