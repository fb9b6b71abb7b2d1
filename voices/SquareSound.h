#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Tags an oscillator strip's synthesiser as playing the square waveshape; it applies
    to every note and channel, and only the matching voice class plays it. */
class SquareSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override;
    bool appliesToChannel (int) override;
};
