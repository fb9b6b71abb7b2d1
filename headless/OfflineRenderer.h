// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OfflineAudioDevice.h"
#include "engine/Audio.h"

/** One engine without any device, told its rate as a device start would, and run
    block by block through the same processing as the device callback. Keeps track of
    the peak level and of any non-finite sample that comes out. */
class OfflineRenderer
{
public:
    OfflineRenderer (double sampleRate, int blockSize);

    Audio& getEngine() noexcept { return engine; }

    /** Runs one block of up to the block size given at construction with the given events (positions
        relative to the block start) and returns the stereo output. */
    const juce::AudioBuffer<float>& renderBlock (int numSamples, const juce::MidiBuffer& midi);

    float getPeakLevel() const noexcept { return peakLevel; }
    bool producedNonFiniteSample() const noexcept { return nonFiniteSeen; }

private:
    void measure (int numSamples);

    const int blockSize;
    Audio engine;
    OfflineAudioDevice device;
    juce::AudioBuffer<float> output;
    float peakLevel = 0.0f;
    bool nonFiniteSeen = false;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};
