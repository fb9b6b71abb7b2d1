/*
 * Plays a sawtooth through its generator for one oscillator strip. Frequency changes reach the
 * generator at generatorRate(), and whole blocks are filled by tickStretch.
 */
#include "SawVoice.h"

#include "engine/SawSound.h"

SawVoice::SawVoice (ParameterSet& parameters, int oscillator)
    : BaseOscillator (parameters, oscillator),
      generator (220.0)
{
}

bool SawVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    // Only a SawSound is played; any other sound is refused.
    return dynamic_cast<SawSound*> (sound) != nullptr;
}

float SawVoice::renderWaveshape()
{
    return (float) generator.tick();
}

void SawVoice::setSTKFreq (float frequency)
{
    generator.setFrequency (frequency, generatorRate());
}

void SawVoice::resetSTKGen()
{
    generator.reset();
}

void SawVoice::renderWaveshapes (float* samples, int count)
{
    generator.tickStretch (samples, count);
}
