#include "PluginState.h"

#include "presets/PresetFileWriter.h"
#include "presets/PresetReader.h"

juce::MemoryBlock PluginState::write (const StoredParameterValues& values)
{
    auto preset = PresetReader::builtInTemplate().createCopy();
    PresetReader::storeValues (preset, values);

    const auto document = PresetFileWriter::toDocument (preset).toStdString();
    return { document.data(), document.size() };
}

StoredParameterValues PluginState::read (const void* data, int sizeInBytes)
{
    juce::ValueTree preset;

    if (data == nullptr || sizeInBytes <= 0 || PresetReader::read (data, (size_t) sizeInBytes, preset).failed())
        return StoredParameterValues::defaults();

    // As a session is restored, nobody is there to be told of a value that gave way to
    // its default; the rest of the sound is played as it was saved.
    return PresetReader::readValues (preset).values;
}
