#include "tour/UninstallerTour.h"

namespace uninstallertour {

void registerUninstallerTourScenes()
{
}

} // namespace uninstallertour
