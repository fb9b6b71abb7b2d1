/*
 * Plays a square wave through its generator for one oscillator strip. Frequency changes reach the
 * generator at generatorRate(), and whole blocks are filled by tickStretch.
 */
#include "SquareVoice.h"

#include "engine/SquareSound.h"

SquareVoice::SquareVoice (ParameterSet& parameters, int oscillator)
    : BaseOscillator (parameters, oscillator),
      generator (220.0)
{
}

bool SquareVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    // Only a SquareSound is played; a sound of any other type is refused.
    return dynamic_cast<SquareSound*> (sound) != nullptr;
}

float SquareVoice::renderWaveshape()
{
    return (float) generator.tick();
}

void SquareVoice::setSTKFreq (float frequency)
{
    generator.setFrequency (frequency, generatorRate());
}

void SquareVoice::resetSTKGen()
{
    generator.reset();
}

void SquareVoice::renderWaveshapes (float* samples, int count)
{
    generator.tickStretch (samples, count);
}
