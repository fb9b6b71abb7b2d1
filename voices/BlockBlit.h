// SPDX-License-Identifier: GPL-3.0-or-later AND MIT
#pragma once

/** What STK's band-limited sawtooth and square wave share in their block form
    (BlockBlitSaw, BlockBlitSquare, each deriving from this over its STK class):
    rendering a run of samples in one call, bit for bit as many calls of tick() would.

    A run is taken in stretches of at most maxStretch samples. In each, every sample's
    phase is stepped and wrapped first, as tick() steps it; then the sines of the phases
    and of m times them are worked out together by BlockSine; then the generator's own
    integrator makes the samples of them. `Generator` supplies the two parts that are its
    own: phasePeriod(), where its phase wraps, and
    integrate (phases, sines, multipleSines, samples, count), tick()'s arithmetic after
    the sines, in its order and precision, leaving its state as tick() leaves it.

    Audio thread; allocates nothing. */
template <typename StkBlit, typename Generator>
class BlockBlit : public StkBlit
{
public:
    using StkBlit::StkBlit;

    /** The samples the next `count` calls of tick() would return. */
    void tickStretch (double* samples, int count);

    /** The same, each sample rounded to float as a voice takes it. */
    void tickStretch (float* samples, int count);

private:
    static constexpr int maxStretch = 64;

    void tickShortStretch (double* samples, int count);
};
