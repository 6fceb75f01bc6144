#include "ui/maintenance/MaintenanceScenes.h"

void registerMaintenanceScenes()
{
}
