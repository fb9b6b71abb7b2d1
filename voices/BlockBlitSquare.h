// SPDX-License-Identifier: GPL-3.0-or-later AND MIT
#pragma once

#include "BlockBlit.h"

#include <stk/BlitSquare.h>

/** STK's band-limited square wave that can also render a stretch of samples in one
    call (BlockBlit), with the stretch's sines worked out together by BlockSine.

    Harmonics and reset stay STK's own; the frequency can also be set at a rate of
    the caller's, with STK's arithmetic. A stretch gives exactly the samples
    and leaves exactly the state that as many calls of tick() would, bit for bit: the
    phases step and wrap as tick() steps them, and the integrator and the DC blocker
    run in the same order and precision.

    Audio thread; allocates nothing. */
class BlockBlitSquare : public BlockBlit<stk::BlitSquare, BlockBlitSquare>
{
public:
    using BlockBlit::BlockBlit;

    /** STK's setFrequency() at a rate of this generator's own rather than STK's
        process-wide one: the same state, bit for bit, as stk::BlitSquare::setFrequency
        (frequency) with STK's rate at sampleRate. */
    void setFrequency (double frequency, double sampleRate);
    using stk::BlitSquare::setFrequency;

private:
    friend BlockBlit;

    /** tick() wraps the phase at two pi. */
    static double phasePeriod() { return stk::TWO_PI; }

    /** tick()'s integrator and then its DC blocker over a stretch whose sines are
        worked out. */
    void integrate (const double* phases, const double* sines, const double* multipleSines, double* samples, int count);
};
