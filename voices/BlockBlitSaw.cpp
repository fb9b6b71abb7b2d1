// SPDX-License-Identifier: GPL-3.0-or-later AND MIT
#include "BlockBlitSaw.h"

#include <cmath>
#include <limits>

// STK's setFrequency() with `sampleRate` where it reads its global rate, operation
// for operation; a frequency of zero or less changes nothing, as there.
void BlockBlitSaw::setFrequency (double frequency, double sampleRate)
{
    if (frequency <= 0.0)
        return;

    p_ = sampleRate / frequency;
    C2_ = 1 / p_;
    rate_ = stk::PI * C2_;
    updateHarmonics();
}

// The leaky integrator, in tick()'s order of operations. Where the sine is too small
// to divide by, tick() takes a_ and the phase itself plays no part.
void BlockBlitSaw::integrate (const double*, const double* sines, const double* multipleSines, double* samples, int count)
{
    double state = state_;

    for (int i = 0; i < count; ++i)
    {
        double sample;

        if (std::fabs (sines[i]) <= std::numeric_limits<double>::epsilon())
        {
            sample = a_;
        }
        else
        {
            sample = multipleSines[i];
            sample /= p_ * sines[i];
        }

        sample += state - C2_;
        state = sample * 0.995;
        samples[i] = sample;
    }

    state_ = state;
    lastFrame_[0] = samples[count - 1];
}
