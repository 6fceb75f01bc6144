#include "tour/PrivacyTour.h"

namespace privacytour {

void registerPrivacyTourScenes()
{
}

} // namespace privacytour
