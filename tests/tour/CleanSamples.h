#pragma once

// The scan screen in the states a user meets after pressing Scan: a System
// Junk window while its scan runs and once it has ended.
namespace cleansamples {

// Registers them as scenes of the storyboard "CleaningTour" for the tour.
void registerCleanSamples();

} // namespace cleansamples
