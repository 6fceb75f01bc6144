#include "ui/archive/ArchiveScenes.h"

void registerArchiveScenes()
{
}
