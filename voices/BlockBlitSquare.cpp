// SPDX-License-Identifier: GPL-3.0-or-later AND MIT
#include "BlockBlitSquare.h"

#include <cmath>
#include <limits>

// STK's setFrequency() with `sampleRate` where it reads its global rate, operation
// for operation; a frequency of zero or less changes nothing, as there.
void BlockBlitSquare::setFrequency (double frequency, double sampleRate)
{
    if (frequency <= 0.0)
        return;

    p_ = 0.5 * sampleRate / frequency;
    rate_ = stk::PI / p_;
    updateHarmonics();
}

// The integrator and then the DC blocker, in tick()'s order of operations. The
// float constant 0.1f is tick()'s own: widened, it is not 0.1.
void BlockBlitSquare::integrate (const double* phases, const double* sines, const double* multipleSines, double* samples,
                                 int count)
{
    double blit = lastBlitOutput_;
    double blocked = lastFrame_[0];
    double blockerState = dcbState_;

    for (int i = 0; i < count; ++i)
    {
        const double previousBlit = blit;

        if (std::fabs (sines[i]) < std::numeric_limits<double>::epsilon())
        {
            blit = (phases[i] < 0.1f || phases[i] > stk::TWO_PI - 0.1f) ? a_ : -a_;
        }
        else
        {
            blit = multipleSines[i];
            blit /= p_ * sines[i];
        }

        blit += previousBlit;
        blocked = blit - blockerState + 0.999 * blocked;
        blockerState = blit;
        samples[i] = blocked;
    }

    lastBlitOutput_ = blit;
    lastFrame_[0] = blocked;
    dcbState_ = blockerState;
}
