// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** An integer setting with bounds. The smoothing read works in float and truncates
    toward zero. Once the weighted step is below one unit, truncation alone would stop a
    value moving away from zero short of its target (a tempo set to 130 would stay at
    121), so from there the value moves one unit a read until it arrives, as a value
    moving toward zero always has. */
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
        const int previous = smoothed.load (std::memory_order_relaxed);
        const float weightedTarget = (float) t * targetWeight;
        const float weightedPrevious = (float) previous * previousWeight;
        const int v = (int) (weightedTarget + weightedPrevious); // truncation toward zero

        if (v == previous && v != t)
            return t > previous ? previous + 1 : previous - 1;

        return v;
    }
};
