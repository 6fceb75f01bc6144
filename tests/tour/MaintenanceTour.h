#pragma once

// The maintenance screens and panes for the screenshot tour, on fixture records.
namespace maintenancetour {

void registerMaintenanceTourScenes();

} // namespace maintenancetour
