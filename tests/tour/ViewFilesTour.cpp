#include "tour/ViewFilesTour.h"

namespace viewfilestour {

void registerViewFilesTourScenes()
{
}

} // namespace viewfilestour
