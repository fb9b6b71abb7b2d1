// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BaseOscillator.h"

#include <stk/Noise.h>

/** Uniform white noise in -1..1 from the C library's process-wide rand(), which the
    arpeggiator's random order also draws from. Pitch means nothing to noise: octave
    shift and detune have no effect, and there is no phase to reset. */
class NoiseVoice : public BaseOscillator
{
public:
    NoiseVoice (ParameterSet& parameters, int oscillator);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    float renderWaveshape() override;
    void setSTKFreq (float frequency) override;
    void resetSTKGen() override;

private:
    stk::Noise generator; // seed 0: STK seeds rand() from the clock
};
