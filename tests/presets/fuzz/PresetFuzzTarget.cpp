// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes through the preset reader, as a preset and as a
// template, into an engine that then renders a note. Any crash, hang, sanitizer report
// or non-finite sample is a fault; scripts/fuzz.sh builds and runs it.

#include "engine/Audio.h"
#include "presets/PresetReader.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    constexpr int blockSize = 64;   // enough to reach every voice, filter and gain; small, so inputs run fast
    constexpr int blocksPerPreset = 2;

    void renderAndCheck (Audio& audio)
    {
        float left[blockSize], right[blockSize];
        float* channels[] = { left, right };

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        for (int block = 0; block < blocksPerPreset; ++block)
        {
            audio.processBlock (channels, 2, blockSize, block == 0 ? &midi : nullptr);

            for (auto* channel : channels)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (channel[i]))
                        std::abort();
        }
    }

    /** Sends the values as the preset store, kav_render or a restored session does,
        installs their waveshapes as the panel would, and plays a note. */
    void apply (Audio& audio, const juce::ValueTree& preset, PresetReader::Onset onset)
    {
        PresetReader::apply (audio, PresetReader::readValues (preset).values, onset);
        renderAndCheck (audio);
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
    juce::ValueTree tree;
    PresetReader::read (data, size, tree);   // a failure leaves an invalid tree: every default

    Audio audio;
    apply (audio, tree, PresetReader::Onset::glide);

    // The same bytes as a template: the default preset laid out by it, settled at once.
    apply (audio, PresetReader::defaultPreset (tree), PresetReader::Onset::immediate);
    return 0;
}
