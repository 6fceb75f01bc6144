#pragma once

#include <optional>

// Whether this system refuses the nearby list and direct joins from the
// known-network window. The check is one place that tests can turn either
// way; nothing on this platform refuses them.
namespace WifiSystemCheck {

bool isRestricted();
void setRestrictedForTesting(std::optional<bool> restricted);

} // namespace WifiSystemCheck
