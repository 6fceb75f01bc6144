#include "tour/WifiTour.h"

namespace wifitour {

void registerWifiTourScenes()
{
}

} // namespace wifitour
