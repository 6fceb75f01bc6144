#include "ui/status/StatusScenes.h"

void registerStatusScenes()
{
}
