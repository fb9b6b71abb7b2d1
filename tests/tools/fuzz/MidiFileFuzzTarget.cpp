// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes through the render tool's MIDI file path, as
// kav_render takes it: the reader and tempo map, the render's length, every block
// filled in order, and the first blocks played by an engine. Any crash, hang,
// sanitizer report, event outside its block, data byte above 127 or non-finite sample
// is a fault; scripts/fuzz.sh builds and runs it.

#include "MidiTimeline.h"
#include "headless/OfflineRenderer.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
    constexpr double sampleRate = 8000.0;   // the lowest rate the tool takes: the fewest blocks per second
    constexpr int blockSize = 64;
    constexpr double tailSeconds = 0.25;
    constexpr juce::int64 blocksFilled = 20000;  // 160 s of file; later events stay unread
    constexpr juce::int64 blocksPlayed = 16;

    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void checkBlock (const juce::MidiBuffer& block, int numSamples)
    {
        int count = 0;

        for (const auto event : block)
        {
            check (event.samplePosition >= 0 && event.samplePosition < numSamples);
            check (event.numBytes > 0 && event.data[0] >= 0x80 && event.data[0] != 0xff && event.data[0] != 0xf0);

            for (int i = 1; i < event.numBytes; ++i)
                check (event.data[i] < 0x80);

            ++count;
        }

        check (count <= MidiTimeline::maxEventsPerBlock);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The arpeggiator's timer and the engine's framework objects expect a message manager.
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    MidiTimeline timeline;

    if (timeline.read (stream, sampleRate, blockSize).failed())
    {
        check (timeline.getEndSample() == 0);
        return 0;
    }

    const auto length = timeline.getLengthWithTail (tailSeconds);
    check (timeline.getEndSample() >= 0 && length >= timeline.getEndSample());

    OfflineRenderer renderer (sampleRate, blockSize);
    juce::MidiBuffer block;

    for (juce::int64 b = 0; b < blocksFilled && b * blockSize < length; ++b)
    {
        const auto start = b * blockSize;
        const int numSamples = (int) std::min<juce::int64> (blockSize, length - start);
        timeline.fillBlock (start, numSamples, block);
        checkBlock (block, numSamples);

        if (b < blocksPlayed)
            renderer.renderBlock (numSamples, block);
    }

    check (! renderer.producedNonFiniteSample());
    return 0;
}
