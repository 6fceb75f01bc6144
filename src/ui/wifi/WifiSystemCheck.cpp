/*
 * Answers from one process-wide override; while that is unset, the answer is false.
 */
#include "ui/wifi/WifiSystemCheck.h"

namespace WifiSystemCheck {

namespace {
std::optional<bool> g_forced;
} // namespace

bool isRestricted()
{
    return g_forced.value_or(false);
}

void setRestrictedForTesting(std::optional<bool> restricted)
{
    g_forced = restricted;
}

} // namespace WifiSystemCheck
