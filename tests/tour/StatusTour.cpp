#include "tour/StatusTour.h"

namespace statustour {

void registerStatusTourScenes()
{
}

} // namespace statustour
