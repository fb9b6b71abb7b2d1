#include "NoiseVoice.h"

#include "engine/NoiseSound.h"

NoiseVoice::NoiseVoice (Audio& a, int k) : audio (a), oscillator (k) {}

bool NoiseVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<NoiseSound*> (sound) != nullptr;
}
