#pragma once

// Registers the screens of this part with the scene factory and its window's tab tables.
void registerPrivacyScenes();
