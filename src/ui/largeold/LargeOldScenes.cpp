#include "ui/largeold/LargeOldScenes.h"

void registerLargeOldScenes()
{
}
