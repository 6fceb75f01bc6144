#include "ui/similar/SimilarScenes.h"

void registerSimilarScenes()
{
}
