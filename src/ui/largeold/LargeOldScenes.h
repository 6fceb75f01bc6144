#pragma once

// Registers the screens of this feature with the scene factory and its window's tab tables.
void registerLargeOldScenes();
