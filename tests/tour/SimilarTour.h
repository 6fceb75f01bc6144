#pragma once

// The similar-picture screens for the screenshot tour, on fixture records.
namespace similartour {

void registerSimilarTourScenes();

} // namespace similartour
