// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace testrig
{
    /** Frequency from the rising zero crossings of samples [from, to), each crossing
        placed between its two samples by linear interpolation; 0 with fewer than two. */
    inline double measureFrequency (const float* samples, std::size_t from, std::size_t to, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (std::size_t i = from + 1; i < to; ++i)
        {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                const double t = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
                if (crossings == 0)
                    first = t;
                last = t;
                ++crossings;
            }
        }

        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }

    inline double measureFrequency (const std::vector<float>& samples, std::size_t from, std::size_t to, double sampleRate)
    {
        return measureFrequency (samples.data(), from, to, sampleRate);
    }
}
