#pragma once

#include <stk/BlitSquare.h>

/** STK's band-limited square wave that can also render a stretch of samples in one
    call, with the stretch's sines worked out together by BlockSine.

    Harmonics and reset stay STK's own; the frequency can also be set at a rate of
    the caller's, with STK's arithmetic. A stretch gives exactly the samples
    and leaves exactly the state that as many calls of tick() would, bit for bit: the
    phases step and wrap as tick() steps them, and the integrator and the DC blocker
    run in the same order and precision.

    Audio thread; allocates nothing. */
class BlockBlitSquare : public stk::BlitSquare
{
public:
    using stk::BlitSquare::BlitSquare;
    using stk::BlitSquare::tick;

    /** STK's setFrequency() at a rate of this generator's own rather than STK's
        process-wide one: the same state, bit for bit, as stk::BlitSquare::setFrequency
        (frequency) with STK's rate at sampleRate. */
    void setFrequency (double frequency, double sampleRate);
    using stk::BlitSquare::setFrequency;

    /** The samples the next `count` calls of tick() would return. */
    void tickStretch (double* samples, int count);

    /** The same, each sample rounded to float as a voice takes it. */
    void tickStretch (float* samples, int count);

private:
    static constexpr int maxStretch = 64;

    void tickShortStretch (double* samples, int count);
};
