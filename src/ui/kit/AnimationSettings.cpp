/*
 * Passes animation durations through unchanged until an atomic, process-wide flag is set, after
 * which each comes back as 0.
 */
#include "ui/kit/AnimationSettings.h"

#include <atomic>

namespace {
std::atomic<bool> g_zero{false};
}

int AnimationSettings::duration(int milliseconds)
{
    return g_zero ? 0 : milliseconds;
}

void AnimationSettings::setZeroDurationsForTesting(bool zero)
{
    g_zero = zero;
}

bool AnimationSettings::zeroDurations()
{
    return g_zero;
}
