#pragma once

// The status page and the menu-bar popover for the screenshot tour, on fixture records.
namespace statustour {

void registerStatusTourScenes();

} // namespace statustour
