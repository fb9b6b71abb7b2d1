// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoiseVoice.h"

#include "NoiseSound.h"

NoiseVoice::NoiseVoice (ParameterSet& parameters, int oscillator)
    : BaseOscillator (parameters, oscillator),
      generator (0)
{
}

bool NoiseVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<NoiseSound*> (sound) != nullptr;
}

float NoiseVoice::renderWaveshape()
{
    return (float) generator.tick();
}

void NoiseVoice::setSTKFreq (float)
{
    // noise has no pitch
}

void NoiseVoice::resetSTKGen()
{
    // the sequence runs on: rand() belongs to the whole process
}
