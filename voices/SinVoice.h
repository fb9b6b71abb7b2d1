// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BaseOscillator.h"

#include <stk/SineWave.h>

/** A sine of amplitude 1; a new frequency keeps the phase running. */
class SinVoice : public BaseOscillator
{
public:
    SinVoice (ParameterSet& parameters, int oscillator);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    float renderWaveshape() override;
    void setSTKFreq (float frequency) override;
    void resetSTKGen() override;

private:
    stk::SineWave generator;
};
