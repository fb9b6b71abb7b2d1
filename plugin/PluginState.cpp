// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginState.h"

#include "presets/PresetFileWriter.h"
#include "presets/PresetReader.h"
#include "presets/PresetValue.h"

namespace
{
    const juce::Identifier pluginSettingsType { "PLUGIN" };
    const juce::Identifier followHostTempoName { "followHostTempo" };

    bool followsHostTempo (const juce::ValueTree& state)
    {
        const auto& stored = state.getChildWithName (pluginSettingsType)[followHostTempoName];
        return stored.isVoid() || PresetValue::readBool (stored).value_or (true);
    }
}

juce::MemoryBlock PluginState::write (const StoredParameterValues& values, bool followHostTempo)
{
    auto preset = PresetReader::builtInTemplate().createCopy();
    PresetReader::storeValues (preset, values);

    if (! followHostTempo)
        preset.appendChild (juce::ValueTree (pluginSettingsType).setProperty (followHostTempoName, false, nullptr), nullptr);

    const auto document = PresetFileWriter::toDocument (preset).toStdString();
    return { document.data(), document.size() };
}

PluginState::Contents PluginState::read (const void* data, int sizeInBytes)
{
    juce::ValueTree preset;

    if (data == nullptr || sizeInBytes <= 0 || PresetReader::read (data, (size_t) sizeInBytes, preset).failed())
        return {};

    // As a session is restored, nobody is there to be told of a value that gave way to
    // its default; the rest of the sound is played as it was saved.
    return { PresetReader::readValues (preset).values, followsHostTempo (preset) };
}
