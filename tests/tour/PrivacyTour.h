#pragma once

// The privacy screens for the screenshot tour, on fixture records.
namespace privacytour {

void registerPrivacyTourScenes();

} // namespace privacytour
