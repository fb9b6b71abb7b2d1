// SPDX-License-Identifier: GPL-3.0-or-later
#include "SinVoice.h"

#include "SinSound.h"

SinVoice::SinVoice (ParameterSet& parameters, int oscillator)
    : BaseOscillator (parameters, oscillator)
{
    generator.ignoreSampleRateChange (true);   // tuned at the engine's rate, below
}

bool SinVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SinSound*> (sound) != nullptr;
}

float SinVoice::renderWaveshape()
{
    return (float) generator.tick();
}

void SinVoice::setSTKFreq (float frequency)
{
    // stk::SineWave::setFrequency(), with the engine's rate for STK's global one.
    generator.setRate (TABLE_SIZE * (double) frequency / generatorRate());
}

void SinVoice::resetSTKGen()
{
    generator.reset();
}
