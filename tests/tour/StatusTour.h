#pragma once

// The status page and the menu-bar popover for the screenshot tour, on fixture records.
namespace statustour {

void registerStatusTourScenes();
// A half-charged laptop battery for the screens that show one.
void useFixtureBattery();

} // namespace statustour
