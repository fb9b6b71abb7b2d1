#include "SawVoice.h"

#include "engine/SawSound.h"

SawVoice::SawVoice (Audio& a, int k) : audio (a), oscillator (k) {}

bool SawVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SawSound*> (sound) != nullptr;
}
