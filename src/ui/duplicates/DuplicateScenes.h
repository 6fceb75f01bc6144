#pragma once

// Registers the duplicate result screen (tab 5 of a cleaning feature
// window) and the duplicate settings window.
void registerDuplicateScenes();
