#include "SquareVoice.h"

#include "engine/SquareSound.h"

SquareVoice::SquareVoice (Audio& a, int k) : audio (a), oscillator (k) {}

bool SquareVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SquareSound*> (sound) != nullptr;
}
