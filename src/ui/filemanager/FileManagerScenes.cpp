#include "ui/filemanager/FileManagerScenes.h"

void registerFileManagerScenes()
{
}
