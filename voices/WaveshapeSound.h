// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What an oscillator strip's synthesiser holds to say which waveshape it plays: it
    applies to every note and channel, and only the voice class of that waveshape plays
    it. Each waveshape has its own (SinSound, SquareSound, SawSound, NoiseSound). */
class WaveshapeSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
