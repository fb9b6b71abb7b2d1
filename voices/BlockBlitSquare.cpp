#include "BlockBlitSquare.h"

#include "BlockSine.h"
#include "StretchTicking.h"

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

void BlockBlitSquare::tickStretch (double* samples, int count)
{
    StretchTicking::inStretches<maxStretch> (samples, count, [this] (double* s, int n) { tickShortStretch (s, n); });
}

void BlockBlitSquare::tickStretch (float* samples, int count)
{
    StretchTicking::asFloats<maxStretch> (samples, count, [this] (double* s, int n) { tickShortStretch (s, n); });
}

// Out of line and returning at once on no samples: otherwise GCC 12 takes the sine
// arrays for possibly unwritten where BlockSine reads them. A call per stretch costs
// nothing.
__attribute__ ((noinline)) void BlockBlitSquare::tickShortStretch (double* samples, int count)
{
    if (count <= 0)
        return;

    // Each sample's phase is the one before tick()'s step, and the step wraps exactly
    // as there: the phase is a running sum, so it must be summed the same way.
    // The sine arrays take their arguments, then the sines in their place; the phases
    // are kept for the test tick() makes where it cannot divide.
    double phases[maxStretch], sines[maxStretch], multipleSines[maxStretch];

    for (int i = 0; i < count; ++i)
    {
        phases[i] = phase_;
        sines[i] = phase_;
        multipleSines[i] = m_ * phase_;
        phase_ += rate_;

        if (phase_ >= stk::TWO_PI)
            phase_ -= stk::TWO_PI;
    }

    // tick() leaves out the second sine where the first is too small to divide by; it
    // has no effect there, so the whole stretch is worked out alike.
    BlockSine::compute (sines, sines, count);
    BlockSine::compute (multipleSines, multipleSines, count);

    // The integrator and then the DC blocker, in tick()'s order of operations. The
    // float constant 0.1f is tick()'s own: widened, it is not 0.1.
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
