#pragma once

// Durations of the interface's animations; tests set them all to zero so
// every transition ends at once.
class AnimationSettings
{
public:
    AnimationSettings() = delete;
    static int duration(int milliseconds);
    static void setZeroDurationsForTesting(bool zero);
    static bool zeroDurations();
};
