#pragma once

// The file hider screens for the screenshot tour, on fixture records.
namespace hidertour {

void registerHiderTourScenes();

} // namespace hidertour
