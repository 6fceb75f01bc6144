#pragma once

// Puts the junk features' screens into every cleaning feature window: the
// junk result screen at tab 1, the Photos and Mail result screens at tabs 2
// and 3 and the single-feature scan screen at tab 4.
void registerJunkScenes();
