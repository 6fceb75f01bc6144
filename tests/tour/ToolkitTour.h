#pragma once

// Toolkit windows for the screenshot tour: tools of both editions on the
// screen that says they are not available yet.
namespace toolkittour {

void registerToolkitTourScenes();

} // namespace toolkittour
