#include "BlockBlitSaw.h"

#include "BlockSine.h"
#include "StretchTicking.h"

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

void BlockBlitSaw::tickStretch (double* samples, int count)
{
    StretchTicking::inStretches<maxStretch> (samples, count, [this] (double* s, int n) { tickShortStretch (s, n); });
}

void BlockBlitSaw::tickStretch (float* samples, int count)
{
    StretchTicking::asFloats<maxStretch> (samples, count, [this] (double* s, int n) { tickShortStretch (s, n); });
}

// Out of line and returning at once on no samples: otherwise GCC 12 takes the sine
// arrays for possibly unwritten where BlockSine reads them. A call per stretch costs
// nothing.
__attribute__ ((noinline)) void BlockBlitSaw::tickShortStretch (double* samples, int count)
{
    if (count <= 0)
        return;

    // Each sample's phase is the one before tick()'s step, and the step wraps exactly
    // as there: the phase is a running sum, so it must be summed the same way.
    // The arrays take the sines' arguments, then the sines in their place.
    double sines[maxStretch], multipleSines[maxStretch];

    for (int i = 0; i < count; ++i)
    {
        sines[i] = phase_;
        multipleSines[i] = m_ * phase_;
        phase_ += rate_;

        if (phase_ >= stk::PI)
            phase_ -= stk::PI;
    }

    // tick() leaves out the second sine where the first is too small to divide by; it
    // has no effect there, so the whole stretch is worked out alike.
    BlockSine::compute (sines, sines, count);
    BlockSine::compute (multipleSines, multipleSines, count);

    // The leaky integrator, in tick()'s order of operations.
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
