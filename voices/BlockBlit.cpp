// SPDX-License-Identifier: GPL-3.0-or-later AND MIT
#include "BlockBlit.h"

#include "BlockBlitSaw.h"
#include "BlockBlitSquare.h"
#include "BlockSine.h"

#include <algorithm>

template <typename StkBlit, typename Generator>
void BlockBlit<StkBlit, Generator>::tickStretch (double* samples, int count)
{
    for (int start = 0; start < count; start += maxStretch)
        tickShortStretch (samples + start, std::min (maxStretch, count - start));
}

template <typename StkBlit, typename Generator>
void BlockBlit<StkBlit, Generator>::tickStretch (float* samples, int count)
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

// Out of line and returning at once on no samples: otherwise GCC 12 takes the sine
// arrays for possibly unwritten where BlockSine reads them. A call per stretch costs
// nothing.
template <typename StkBlit, typename Generator>
__attribute__ ((noinline)) void BlockBlit<StkBlit, Generator>::tickShortStretch (double* samples, int count)
{
    if (count <= 0)
        return;

    // Each sample's phase is the one before tick()'s step, and the step wraps exactly
    // as there: the phase is a running sum, so it must be summed the same way. The
    // phases are kept for the test tick() makes where it cannot divide.
    double phases[maxStretch], sines[maxStretch], multipleSines[maxStretch];
    const double period = Generator::phasePeriod();

    for (int i = 0; i < count; ++i)
    {
        phases[i] = this->phase_;
        multipleSines[i] = this->m_ * this->phase_;
        this->phase_ += this->rate_;

        if (this->phase_ >= period)
            this->phase_ -= period;
    }

    // tick() leaves out the second sine where the first is too small to divide by; it
    // has no effect there, so the whole stretch is worked out alike.
    BlockSine::compute (phases, sines, count);
    BlockSine::compute (multipleSines, multipleSines, count);

    static_cast<Generator&> (*this).integrate (phases, sines, multipleSines, samples, count);
}

// The two generators there are; their code is compiled here, once.
template class BlockBlit<stk::BlitSaw, BlockBlitSaw>;
template class BlockBlit<stk::BlitSquare, BlockBlitSquare>;
