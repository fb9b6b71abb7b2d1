#include "PresetLoader.h"

#include "TemplatePresetText.h"
#include "presets/PresetStates.h"

namespace
{
    bool isNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        return trimmed.isNotEmpty()
            && trimmed.containsOnly ("0123456789+-.eE")
            && trimmed.containsAnyOf ("0123456789")
            && std::isfinite (trimmed.getDoubleValue());
    }

    bool isBoolWord (const juce::String& text)
    {
        const auto trimmed = text.trim();
        return trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("false");
    }

    juce::String describeUnreadable (const juce::File& file)
    {
        if (file.isDirectory())
            return "is a folder, not a preset file";

        return file.exists() ? "cannot be read" : "no such file";
    }

    juce::String describeUnparsable (const juce::File& file)
    {
        juce::XmlDocument document (file);
        document.getDocumentElement();
        const auto error = document.getLastParseError();
        return "not a preset file (" + (error.isNotEmpty() ? "bad XML: " + error : juce::String ("no XML element")) + ")";
    }
}

const PresetLoader::Names& PresetLoader::templateNames()
{
    static const Names names = []
    {
        Names n;
        const auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (templatePresetText));
        jassert (element != nullptr);   // the template is part of the build

        if (element != nullptr)
            PresetStates::readIdentifiers (juce::ValueTree::fromXml (*element), n.floats, n.ints, n.bools);

        return n;
    }();

    return names;
}

juce::Result PresetLoader::read (const juce::File& file, juce::ValueTree& preset)
{
    if (! file.existsAsFile() || ! juce::FileInputStream (file).openedOk())
        return juce::Result::fail (describeUnreadable (file));

    preset = PresetStates::readPresetFile (file);

    if (! preset.isValid())
        return juce::Result::fail (describeUnparsable (file));

    const auto& names = templateNames();

    for (const auto& group : { checkGroup (preset, "FLOATS", names.floats, false),
                               checkGroup (preset, "INTS", names.ints, false),
                               checkGroup (preset, "BOOLS", names.bools, true) })
        if (group.failed())
            return group;

    return juce::Result::ok();
}

juce::Result PresetLoader::checkGroup (const juce::ValueTree& preset, const char* groupName,
                                       const juce::Array<juce::Identifier>& names, bool allowWords)
{
    const auto group = preset.getChildWithName (groupName);

    if (! group.isValid())
        return juce::Result::fail ("malformed preset: no " + juce::String (groupName) + " group");

    for (const auto& name : names)
    {
        if (! group.hasProperty (name))
            return juce::Result::fail ("malformed preset: " + juce::String (groupName) + " has no " + name.toString());

        const auto text = group[name].toString();

        if (! isNumber (text) && ! (allowWords && isBoolWord (text)))
            return juce::Result::fail ("malformed preset: " + name.toString() + " is " + text.quoted() + ", not a number");
    }

    return juce::Result::ok();
}

void PresetLoader::apply (Audio& audio, const juce::ValueTree& preset)
{
    const auto& names = templateNames();
    PresetStates::sendPreset (audio, preset, names.floats, names.ints, names.bools);

    const auto ints = preset.getChildWithName ("INTS");

    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        const int waveshape = ints["oscWaveshape" + juce::String (k + 1)];

        if (waveshape != audio.oscWaveshape[k]->target.load (std::memory_order_relaxed))
            audio.setWaveshape (k, waveshape);
    }
}
