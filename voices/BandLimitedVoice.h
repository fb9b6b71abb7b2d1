// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BaseOscillator.h"

/** The voice of one of STK's band-limited waveshapes: `Generator` in its block form
    (BlockBlitSaw, BlockBlitSquare), centred on 0, with as many harmonics as fit below
    half the rate at the current frequency; a new frequency keeps the phase running. It
    plays a strip whose synthesiser holds a `Sound`, and renders a stretch in one call
    of its generator. */
template <typename Generator, typename Sound>
class BandLimitedVoice : public BaseOscillator
{
public:
    BandLimitedVoice (ParameterSet& parameters, int oscillator)
        : BaseOscillator (parameters, oscillator),
          generator (220.0)
    {
    }

    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<Sound*> (sound) != nullptr;
    }

    float renderWaveshape() override
    {
        return (float) generator.tick();
    }

    void setSTKFreq (float frequency) override
    {
        generator.setFrequency (frequency, generatorRate());
    }

    void resetSTKGen() override
    {
        generator.reset();
    }

    void renderWaveshapes (float* samples, int count) override
    {
        generator.tickStretch (samples, count);
    }

private:
    Generator generator;
};
