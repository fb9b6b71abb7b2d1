#include "SinVoice.h"

#include "engine/SinSound.h"

SinVoice::SinVoice (Audio& a, int k) : audio (a), oscillator (k) {}

bool SinVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SinSound*> (sound) != nullptr;
}
