// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RenderOptions.h"
#include "engine/StoredParameterValues.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class Audio;
class MidiTimeline;
class WavOutputFile;

/** One bounce: reads the MIDI file (and the preset, if any), renders it through an
    offline engine block by block and writes the WAV file, which appears only when
    complete. Every failure comes back as one line naming the file and the reason. */
class RenderJob
{
public:
    struct Summary
    {
        double renderedSeconds = 0.0;
        double wallSeconds = 0.0;
        float peakLevel = 0.0f;
    };

    explicit RenderJob (const RenderOptions& options);

    /** Called after every block with the fraction rendered so far. */
    std::function<void (double)> onProgress;

    /** Asked before every block and between the steps around the blocks; returning
        true abandons the render, writing nothing. */
    std::function<bool()> shouldStop;

    /** Told the temporary file the samples go to while it may exist, then juce::File()
        once it is gone or has become the output file. */
    std::function<void (const juce::File&)> onUnfinishedFile;

    juce::Result run();

    const Summary& getSummary() const noexcept { return summary; }

    /** "rendered 3.50 s in 0.21 s (16.7x real time), peak 0.5012 (-6.0 dBFS)" */
    static juce::String describe (const Summary& summary);

private:
    bool stopRequested() const { return shouldStop != nullptr && shouldStop(); }
    juce::Result interrupted() const;
    /** Makes the temporary file and checks the disk has room for the whole render. The
        error names no file. */
    juce::Result openOutput (WavOutputFile& output, juce::int64 totalSamples);
    juce::Result renderInto (WavOutputFile& output, MidiTimeline& timeline, const StoredParameterValues* preset,
                             juce::int64 totalSamples);
    juce::Result applyRequestedProgram (Audio& engine);
    static juce::Result failWith (const juce::File& file, const juce::String& reason);
    static juce::Result readWholePreset (const juce::File& file, StoredParameterValues& values);

    const RenderOptions options;
    Summary summary;
};
