#include "tour/ArchiveTour.h"

namespace archivetour {

void registerArchiveTourScenes()
{
}

} // namespace archivetour
