#pragma once

#include <atomic>

/** An integer setting with bounds. The smoothing read works in float and truncates
    toward zero, so a value moving away from zero settles just short of its target;
    that is how the instrument has always behaved and presets rely on it. */
struct IntParameter
{
    IntParameter (int parameterId, int defaultVal, int minVal, int maxVal, float targetW, float previousW)
        : defaultValue (defaultVal), target (defaultVal), minValue (minVal), maxValue (maxVal),
          id (parameterId), targetWeight (targetW), previousWeight (previousW), smoothed (defaultVal) {}

    /** The smoothing read. An out-of-range target returns the nearer bound and leaves
        `smoothed` alone. Audio thread only. */
    int currentValue()
    {
        const int t = target.load (std::memory_order_relaxed);
        if (t > maxValue || t < minValue)
            return t > maxValue ? maxValue : minValue;

        const int v = step (t);
        smoothed.store (v, std::memory_order_relaxed);
        return v;
    }

    /** What the next smoothing read would return, without taking the step. */
    int peekValue() const
    {
        const int t = target.load (std::memory_order_relaxed);
        if (t > maxValue) return maxValue;
        if (t < minValue) return minValue;
        return step (t);
    }

    const int defaultValue;
    std::atomic<int> target;
    const int minValue;
    const int maxValue;
    const int id;
    const float targetWeight;
    const float previousWeight;
    std::atomic<int> smoothed;

private:
    int step (int t) const
    {
        const float weightedTarget = (float) t * targetWeight;
        const float weightedPrevious = (float) smoothed.load (std::memory_order_relaxed) * previousWeight;
        return (int) (weightedTarget + weightedPrevious); // truncation toward zero
    }
};
