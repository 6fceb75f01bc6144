#pragma once

// The Wi-Fi screens for the screenshot tour, on fixture records.
namespace wifitour {

void registerWifiTourScenes();

} // namespace wifitour
