// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** A float setting. Readers on the audio thread take it through currentValue(), which
    moves `smoothed` one step toward `target` on every call; how often a reader reads
    is therefore part of the sound. */
struct FloatParameter
{
    FloatParameter (int parameterId, float defaultVal, float targetW, float previousW)
        : defaultValue (defaultVal), target (defaultVal), id (parameterId),
          targetWeight (targetW), previousWeight (previousW), smoothed (defaultVal) {}

    /** The smoothing read: one step, stored and returned. Audio thread only. */
    float currentValue()
    {
        const float s = peekValue();
        smoothed.store (s, std::memory_order_relaxed);
        return s;
    }

    /** What the next smoothing read would return, without taking the step. */
    float peekValue() const
    {
        // Each product is rounded to float before the sum; the build disables FMA contraction.
        const float weightedTarget = targetWeight * target.load (std::memory_order_relaxed);
        const float weightedPrevious = previousWeight * smoothed.load (std::memory_order_relaxed);
        return weightedTarget + weightedPrevious;
    }

    const float defaultValue;
    std::atomic<float> target;
    const int id;
    const float targetWeight;
    const float previousWeight;
    std::atomic<float> smoothed;
};
