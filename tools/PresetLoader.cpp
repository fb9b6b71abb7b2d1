/*
 * Checks and applies preset files using the parameter names of a compiled-in template preset. read
 * first runs PresetFile::read, then requires each of the FLOATS, INTS and BOOLS groups to hold
 * every template name with a value PresetValue can read as that group's kind. apply sends the
 * values and installs the waveshapes using the same names. The template is parsed once, on first
 * use, and both read and apply share its name lists.
 */
#include "PresetLoader.h"

#include "TemplatePresetText.h"
#include "presets/MessageText.h"
#include "presets/PresetFile.h"
#include "presets/PresetValue.h"
#include "presets/PresetXmlReader.h"

#include <cstring>

const PresetLoader::Names& PresetLoader::templateNames()
{
    // A function-local static, so the template is parsed on the first call only and every later
    // call returns the same lists.
    static const Names names = []
    {
        Names n;
        juce::ValueTree templateTree;
        const auto parsed = PresetXmlReader::parse (templatePresetText, std::strlen (templatePresetText), templateTree);
        jassert (parsed.wasOk());   // the template is part of the build
        juce::ignoreUnused (parsed);

        PresetFile::readIdentifiers (templateTree, n.floats, n.ints, n.bools);
        return n;
    }();

    return names;
}

juce::Result PresetLoader::read (const juce::File& file, juce::ValueTree& preset)
{
    const auto readResult = PresetFile::read (file, preset);

    if (readResult.failed())
        return readResult;

    const auto& names = templateNames();

    // All three groups are checked before the loop, since the list is built first; the loop then
    // returns the first failure in FLOATS, INTS, BOOLS order.
    for (const auto& group : { checkGroup (preset, "FLOATS", names.floats, ValueKind::floatValue),
                               checkGroup (preset, "INTS", names.ints, ValueKind::intValue),
                               checkGroup (preset, "BOOLS", names.bools, ValueKind::boolValue) })
        if (group.failed())
            return group;

    return juce::Result::ok();
}

juce::Result PresetLoader::checkGroup (const juce::ValueTree& preset, const char* groupName,
                                       const juce::Array<juce::Identifier>& names, ValueKind kind)
{
    const auto group = preset.getChildWithName (groupName);

    if (! group.isValid())
        return juce::Result::fail ("malformed preset: no " + juce::String (groupName) + " group");

    // Stops at the first missing or unreadable name, so one problem per group is reported; entries
    // the group has beyond the template's names are not looked at.
    for (const auto& name : names)
    {
        if (! group.hasProperty (name))
            return juce::Result::fail ("malformed preset: " + juce::String (groupName) + " has no " + name.toString());

        const auto& value = group[name];
        // The kind picks both the reader and the wording of the failure, so a value in BOOLS is
        // refused only when it is neither a whole number nor true or false.
        const bool isFloat = kind == ValueKind::floatValue, isInt = kind == ValueKind::intValue;
        const bool readable = isFloat ? PresetValue::readFloat (value).has_value()
                            : isInt   ? PresetValue::readInt (value).has_value()
                                      : PresetValue::readBool (value).has_value();

        if (! readable)
            return juce::Result::fail ("malformed preset: " + name.toString() + " is " + MessageText::quote (value.toString()) + ", "
                                       + (isFloat ? "not a number" : isInt ? "not a whole number"
                                                                           : "neither a whole number nor true or false"));
    }

    return juce::Result::ok();
}

void PresetLoader::apply (Audio& audio, const juce::ValueTree& preset)
{
    const auto& names = templateNames();
    // Values go to the engine before the waveshapes are installed, and installWaveshapes is given
    // only the int names.
    PresetFile::sendPreset (audio, preset, names.floats, names.ints, names.bools);
    PresetFile::installWaveshapes (audio, preset, names.ints);
}
