#pragma once

#include "BaseOscillator.h"

#include "BlockBlitSaw.h"

/** STK's band-limited sawtooth, centred on 0, with as many harmonics as fit below
    half the rate at the current frequency; a new frequency keeps the phase running. */
class SawVoice : public BaseOscillator
{
public:
    SawVoice (ParameterSet& parameters, int oscillator);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    float renderWaveshape() override;
    void setSTKFreq (float frequency) override;
    void resetSTKGen() override;
    void renderWaveshapes (float* samples, int count) override;

private:
    BlockBlitSaw generator;
};
