#pragma once

// Feature windows on the junk screens with realistic results, for the
// screenshot tour: the trash's scan screen after a scan, and the system
// junk results with a category chosen and some items checked.
namespace junktour {

void registerJunkTourScenes();

} // namespace junktour
