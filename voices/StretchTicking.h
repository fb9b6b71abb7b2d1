#pragma once

#include <algorithm>

/** How BlockBlitSaw and BlockBlitSquare take a run of any length: in stretches of at
    most `maxStretch` samples, which their sines are worked out for at once, and, for a
    voice, each sample rounded to float as the voice takes it. `tickShortStretch
    (double* samples, int count)` fills one stretch. */
namespace StretchTicking
{
    template <int maxStretch, typename TickShortStretch>
    void inStretches (double* samples, int count, TickShortStretch&& tickShortStretch)
    {
        for (int start = 0; start < count; start += maxStretch)
            tickShortStretch (samples + start, std::min (maxStretch, count - start));
    }

    template <int maxStretch, typename TickShortStretch>
    void asFloats (float* samples, int count, TickShortStretch&& tickShortStretch)
    {
        double stretch[maxStretch];

        for (int start = 0; start < count; start += maxStretch)
        {
            const int length = std::min (maxStretch, count - start);
            tickShortStretch (stretch, length);

            for (int i = 0; i < length; ++i)
                samples[start + i] = (float) stretch[i];
        }
    }
}
