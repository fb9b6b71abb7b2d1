// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as the plug-in's state a host hands back. The first
// byte chooses the format, even for LV2 (the rest is the state string), odd for VST3
// (the rest is the component's stream). Each goes through the plug-in's guard
// (Lv2StateText, Vst3StateBytes) and then through what the framework's client does with
// what the guard lets pass, written out here after the client's source (7.0.5), since
// the fuzz build has no plug-in clients: LV2 decodes the framework's base64 with
// MemoryBlock::fromBase64Encoding; VST3 takes the private-data trailer off and reads it
// as a tree. The plug-in's state reader then reads what is left, and the preset it
// gives is applied to an engine that plays a note. Any crash, hang, sanitizer report,
// a guard that lets through what the client cannot read, or a non-finite sample is a
// fault; scripts/fuzz.sh builds and runs it.

#include "Lv2StateText.h"
#include "PluginState.h"
#include "Vst3StateBytes.h"
#include "engine/Audio.h"
#include "presets/PresetReader.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    constexpr int blockSize = 64;

    /** The LV2 client's restore: the state string as a String, decoded. */
    juce::MemoryBlock lv2ClientReads (const char* text, size_t size)
    {
        const bool passes = Lv2StateText::isWellFormed (text, size);
        const juce::String string = passes ? juce::String (text, size) : juce::String();
        juce::MemoryBlock block;
        block.fromBase64Encoding (string);

        // What passes is exactly what the client could have written: the length it
        // gives is the length decoded.
        if (passes && block.getSize() > Lv2StateText::capacityOf ((size_t) string.fromFirstOccurrenceOf (".", false, false).length()))
            std::abort();

        return block;
    }

    /** The VST3 client's setStateInformation: the trailer's private data read as a
        tree, the rest handed to the plug-in. */
    juce::MemoryBlock vst3ClientReads (const juce::MemoryBlock& guarded)
    {
        const auto* buffer = static_cast<const char*> (guarded.getData());
        auto size = (juce::uint64) guarded.getSize();
        const auto markSize = std::strlen (Vst3StateBytes::mark);

        if (size >= markSize + sizeof (juce::int64)
            && juce::String (juce::CharPointer_UTF8 (buffer + size - markSize), juce::CharPointer_UTF8 (buffer + size)) == Vst3StateBytes::mark)
        {
            juce::uint64 privateSize;
            std::memcpy (&privateSize, buffer + size - markSize - sizeof (juce::uint64), sizeof (juce::uint64));

            // The guard lets no trailer through whose parts lie outside the bytes.
            if (privateSize + markSize + 2 * sizeof (juce::uint64) > size)
                std::abort();

            size -= privateSize + markSize + sizeof (juce::uint64);

            if (privateSize > 0)
                juce::ValueTree::readFromData (buffer + size, (size_t) privateSize);

            size -= sizeof (juce::uint64);
        }

        return { buffer, (size_t) size };
    }

    void applyAndPlay (const juce::MemoryBlock& state)
    {
        const auto values = PluginState::read (state.getData(), (int) state.getSize()).values;
        Audio audio;
        PresetReader::apply (audio, values, PresetReader::Onset::immediate);

        float left[blockSize], right[blockSize];
        float* channels[] = { left, right };
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        for (int block = 0; block < 2; ++block)
        {
            audio.processBlock (channels, 2, blockSize, block == 0 ? &midi : nullptr);

            for (auto* channel : channels)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (channel[i]))
                        std::abort();
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto* bytes = reinterpret_cast<const char*> (data + 1);
    const size_t length = size - 1;

    if ((data[0] & 1) == 0)
        applyAndPlay (lv2ClientReads (bytes, length));
    else
        applyAndPlay (vst3ClientReads (Vst3StateBytes::guard (bytes, length)));

    return 0;
}
