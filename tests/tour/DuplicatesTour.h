#pragma once

// The duplicate finder's result screen with realistic sets, for the
// screenshot tour: a home with music, photos and documents kept twice or
// three times, one set opened and some copies checked.
namespace duplicatestour {

void registerDuplicatesTourScenes();

} // namespace duplicatestour
