#include "SinVoice.h"

#include "engine/SinSound.h"

SinVoice::SinVoice (Audio& audio, int oscillator)
    : BaseOscillator (audio, oscillator)
{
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
    generator.setFrequency (frequency);
}

void SinVoice::resetSTKGen()
{
    generator.reset();
}
