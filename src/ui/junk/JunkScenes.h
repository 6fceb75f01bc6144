#pragma once

// Puts the junk features' screens into every cleaning feature window: the
// junk result screen at tab 1, the single-feature scan screen at tab 4 and
// the page standing for the results not yet listed at tabs 5 to 7.
void registerJunkScenes();
