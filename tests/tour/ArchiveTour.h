#pragma once

// The archive tool screens for the screenshot tour, on fixture records.
namespace archivetour {

void registerArchiveTourScenes();

} // namespace archivetour
