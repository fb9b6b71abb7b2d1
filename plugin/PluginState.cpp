#include "PluginState.h"

#include "TemplatePresetText.h"
#include "engine/ParameterChange.h"
#include "engine/ParameterTable.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetValue.h"
#include "presets/PresetXmlReader.h"

#include <cstring>

namespace
{
    const juce::Identifier pluginSettingsType { "PLUGIN" };
    const juce::Identifier followHostTempoName { "followHostTempo" };

    struct Template
    {
        juce::ValueTree tree;
        juce::Array<juce::Identifier> floats, ints, bools;
    };

    const Template& compiledTemplate()
    {
        static const Template t = []
        {
            Template result;
            const auto parsed = PresetXmlReader::parse (templatePresetText, std::strlen (templatePresetText), result.tree);
            jassert (parsed.wasOk());   // the template is part of the build
            juce::ignoreUnused (parsed);
            PresetFile::readIdentifiers (result.tree, result.floats, result.ints, result.bools);
            return result;
        }();

        return t;
    }

    bool groupIsComplete (const juce::ValueTree& preset, const char* groupName,
                          const juce::Array<juce::Identifier>& names, ParameterKind kind)
    {
        const auto group = preset.getChildWithName (groupName);

        if (! group.isValid())
            return false;

        for (const auto& name : names)
        {
            if (! group.hasProperty (name))
                return false;

            const auto& value = group[name];
            const bool readable = kind == floatKind   ? PresetValue::readFloat (value).has_value()
                                : kind == integerKind ? PresetValue::readInt (value).has_value()
                                                      : PresetValue::readBool (value).has_value();
            if (! readable)
                return false;
        }

        return true;
    }
}

const juce::ValueTree& PluginState::templatePreset() { return compiledTemplate().tree; }
const juce::Array<juce::Identifier>& PluginState::floatNames() { return compiledTemplate().floats; }
const juce::Array<juce::Identifier>& PluginState::intNames() { return compiledTemplate().ints; }
const juce::Array<juce::Identifier>& PluginState::boolNames() { return compiledTemplate().bools; }

juce::MemoryBlock PluginState::write (const std::function<float (int parameterId)>& valueOf, bool followHostTempo)
{
    using namespace ParameterIds;
    auto preset = templatePreset().createCopy();

    auto floats = preset.getChildWithName ("FLOATS");
    for (int p = 0; p < floatNames().size(); ++p)
        floats.setProperty (floatNames()[p], (double) valueOf (masterLevel + p), nullptr);

    auto ints = preset.getChildWithName ("INTS");
    for (int p = 0; p < intNames().size(); ++p)
        ints.setProperty (intNames()[p], (int) valueOf (firstIntId + p), nullptr);

    auto bools = preset.getChildWithName ("BOOLS");
    for (int p = 0; p < boolNames().size(); ++p)
        bools.setProperty (boolNames()[p], valueOf (firstBoolId + p) >= 0.5f, nullptr);

    if (! followHostTempo)
        preset.appendChild (juce::ValueTree (pluginSettingsType).setProperty (followHostTempoName, false, nullptr), nullptr);

    const auto document = PresetFileWriter::toDocument (preset).toStdString();
    return { document.data(), document.size() };
}

juce::ValueTree PluginState::read (const void* data, int sizeInBytes)
{
    juce::ValueTree preset;

    if (data == nullptr || sizeInBytes <= 0
        || PresetXmlReader::parse (static_cast<const char*> (data), (size_t) sizeInBytes, preset).failed()
        || ! isComplete (preset))
        return templatePreset();

    return preset;
}

bool PluginState::followsHostTempo (const juce::ValueTree& state)
{
    const auto& stored = state.getChildWithName (pluginSettingsType)[followHostTempoName];
    return stored.isVoid() || PresetValue::readBool (stored).value_or (true);
}

bool PluginState::isComplete (const juce::ValueTree& preset)
{
    return preset.isValid()
        && groupIsComplete (preset, "FLOATS", floatNames(), floatKind)
        && groupIsComplete (preset, "INTS", intNames(), integerKind)
        && groupIsComplete (preset, "BOOLS", boolNames(), boolKind);
}
