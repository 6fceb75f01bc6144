#pragma once

// The View Files screen for the screenshot tour, on fixture records.
namespace viewfilestour {

void registerViewFilesTourScenes();

} // namespace viewfilestour
