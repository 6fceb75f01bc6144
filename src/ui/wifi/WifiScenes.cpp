#include "ui/wifi/WifiScenes.h"

void registerWifiScenes()
{
}
