// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "FrequencyMeasure.h"

#include <cmath>
#include <memory>

/** Checks on rendered or recorded sound, shared by the render tool's tests, the
    window's tests and the end-to-end analysis. */
namespace SignalChecks
{
    struct WavContents
    {
        double sampleRate = 0.0;
        int numChannels = 0;
        int bitsPerSample = 0;
        bool isFloat = false;
        juce::AudioBuffer<float> samples;
    };

    /** The whole file, or empty contents (rate 0) when it is no readable WAV file. */
    inline WavContents readWav (const juce::File& file)
    {
        WavContents contents;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return contents;

        contents.sampleRate = reader->sampleRate;
        contents.numChannels = (int) reader->numChannels;
        contents.bitsPerSample = (int) reader->bitsPerSample;
        contents.isFloat = reader->usesFloatingPointData;
        contents.samples.setSize (contents.numChannels, (int) reader->lengthInSamples);
        reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return contents;
    }

    /** Idle voices still pass on their filters' fading memory, far below anything a
        note makes in its first samples; this level separates the two. */
    constexpr float audibleLevel = 1.0e-7f;

    /** The first sample index at or after `from` on channel 0 that is above `level`, or -1. */
    inline int firstSoundingSample (const juce::AudioBuffer<float>& buffer, int from, float level = audibleLevel)
    {
        for (int i = from; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (0, i)) > level)
                return i;

        return -1;
    }

    /** Frequency on channel 0 from the rising zero crossings in [from, to); 0 when
        fewer than two crossings. */
    inline double measureFrequency (const juce::AudioBuffer<float>& buffer, double sampleRate, int from, int to)
    {
        const int end = juce::jmin (to, buffer.getNumSamples());
        if (from < 0 || end <= from)
            return 0.0;
        return testrig::measureFrequency (buffer.getReadPointer (0), (std::size_t) from, (std::size_t) end, sampleRate);
    }
}
