#include "ui/privacy/PrivacyScenes.h"

void registerPrivacyScenes()
{
}
