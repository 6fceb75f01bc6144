#include "tour/NTFSTour.h"

namespace ntfstour {

void registerNTFSTourScenes()
{
}

} // namespace ntfstour
