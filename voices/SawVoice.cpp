#include "SawVoice.h"

#include "SawSound.h"

SawVoice::SawVoice (Audio& audio, int oscillator)
    : BaseOscillator (audio, oscillator),
      generator (220.0)
{
}

bool SawVoice::canPlaySound (juce::SynthesiserSound* sound)
{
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
