#include "tour/SimilarTour.h"

namespace similartour {

void registerSimilarTourScenes()
{
}

} // namespace similartour
