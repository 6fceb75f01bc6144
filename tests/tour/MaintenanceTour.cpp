#include "tour/MaintenanceTour.h"

namespace maintenancetour {

void registerMaintenanceTourScenes()
{
}

} // namespace maintenancetour
