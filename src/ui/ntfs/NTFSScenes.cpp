#include "ui/ntfs/NTFSScenes.h"

void registerNTFSScenes()
{
}
