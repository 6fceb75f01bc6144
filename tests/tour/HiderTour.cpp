#include "tour/HiderTour.h"

namespace hidertour {

void registerHiderTourScenes()
{
}

} // namespace hidertour
