#pragma once

// The large and old files result screen for the screenshot tour, on fixture records.
namespace largeoldtour {

void registerLargeOldTourScenes();

} // namespace largeoldtour
