// libFuzzer target: arbitrary bytes through the preset reader, as a preset and as a
// template, into an engine that then renders a note. Any crash, hang, sanitizer report
// or non-finite sample is a fault; scripts/fuzz.sh builds and runs it.

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "presets/PresetFile.h"
#include "presets/PresetXmlReader.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    constexpr int blockSize = 64;   // enough to reach every voice, filter and gain; small, so inputs run fast
    constexpr int blocksPerPreset = 2;

    struct Names
    {
        juce::Array<juce::Identifier> floats, ints, bools;
    };

    /** The shipped template's names, which a test holds equal to the parameter table. */
    const Names& tableNames()
    {
        static const Names names = []
        {
            Names n;
            for (int p = 0; p < ParameterIds::deviceSampleRate; ++p)
                n.floats.add (floatParameterTable[p].name);
            for (int p = 0; p < ParameterIds::numInt; ++p)
                n.ints.add (intParameterTable[p].name);
            for (int p = 0; p < ParameterIds::arpeggiatorStopPending - ParameterIds::oscEnabled1; ++p)
                n.bools.add (boolParameterTable[p].name);
            return n;
        }();

        return names;
    }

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

    /** Sends the preset as selecting it does, installs its waveshapes as the panel
        would, and plays a note. */
    void apply (Audio& audio, const juce::ValueTree& preset, const Names& names)
    {
        PresetFile::sendPreset (audio, preset, names.floats, names.ints, names.bools);
        PresetFile::installWaveshapes (audio, preset, names.ints);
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
    PresetXmlReader::parse (data, size, tree);   // a failure leaves an invalid tree, which sends nothing

    Audio audio { Audio::Devices::none };
    apply (audio, tree, tableNames());

    // The same bytes as a template: the names come from the tree itself.
    Names fromTree;
    PresetFile::readIdentifiers (tree, fromTree.floats, fromTree.ints, fromTree.bools);
    apply (audio, tree, fromTree);
    return 0;
}
