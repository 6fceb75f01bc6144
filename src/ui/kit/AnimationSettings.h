#pragma once

// Durations of the interface's animations; tests set them all to zero so
// every transition ends at the next turn of the event loop.
class AnimationSettings
{
public:
    AnimationSettings() = delete;
    static int duration(int milliseconds);
    static void setZeroDurationsForTesting(bool zero);
    static bool zeroDurations();
};
