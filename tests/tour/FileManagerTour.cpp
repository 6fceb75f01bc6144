#include "tour/FileManagerTour.h"

namespace filemanagertour {

void registerFileManagerTourScenes()
{
}

} // namespace filemanagertour
