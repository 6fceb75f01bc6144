#pragma once

// Registers every scene of the application: the shell's first (its
// stand-ins included), then each feature module's own, which replace stand-ins
// of the same names.
void registerAllScenes();
