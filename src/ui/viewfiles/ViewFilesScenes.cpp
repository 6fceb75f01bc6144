#include "ui/viewfiles/ViewFilesScenes.h"

void registerViewFilesScenes()
{
}
