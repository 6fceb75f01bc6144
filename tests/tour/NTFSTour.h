#pragma once

// The NTFS drive tool screens for the screenshot tour, on fixture records.
namespace ntfstour {

void registerNTFSTourScenes();

} // namespace ntfstour
