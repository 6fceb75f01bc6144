#pragma once

// Feature windows on the junk screens with realistic results, for the
// screenshot tour: the trash's scan screen after a scan, the system junk
// results with a category chosen and some items checked, and the Photos
// and Mail result screens.
namespace junktour {

void registerJunkTourScenes();

} // namespace junktour
