#include "ui/hider/HiderScenes.h"

void registerHiderScenes()
{
}
