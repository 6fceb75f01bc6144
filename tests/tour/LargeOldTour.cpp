#include "tour/LargeOldTour.h"

namespace largeoldtour {

void registerLargeOldTourScenes()
{
}

} // namespace largeoldtour
