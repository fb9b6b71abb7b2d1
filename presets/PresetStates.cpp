#include "PresetStates.h"

#include "PresetFileWriter.h"
#include "engine/ParameterTable.h"

#include <cmath>

namespace
{
    constexpr const char* floatsType = "FLOATS";
    constexpr const char* intsType = "INTS";
    constexpr const char* boolsType = "BOOLS";

    // The parameters a preset stores; the engine's own records stand after them.
    constexpr int storedFloatCount = ParameterIds::numStoredFloat;
    constexpr int storedIntCount = ParameterIds::numStoredInt;
    constexpr int storedBoolCount = ParameterIds::numStoredBool;

    void readNames (const juce::ValueTree& templateTree, const char* childType, int storedCount,
                    juce::Array<juce::Identifier>& names)
    {
        names.clearQuick();

        const auto child = templateTree.getChildWithName (childType);
        const int count = juce::jmin (child.getNumProperties(), storedCount);

        for (int position = 0; position < count; ++position)
            names.add (child.getPropertyName (position));
    }

    /** Gives every named property of the child its default, in place. Properties past
        the names stand for no parameter and are dropped, so that no value the engine
        never sees ends up in the presets. */
    template <typename DefaultForPosition>
    void applyDefaults (juce::ValueTree child, const juce::Array<juce::Identifier>& names,
                        DefaultForPosition defaultForPosition)
    {
        while (child.getNumProperties() > names.size())
            child.removeProperty (child.getPropertyName (child.getNumProperties() - 1), nullptr);

        const int count = child.getNumProperties();

        for (int position = 0; position < count; ++position)
            child.setProperty (names.getReference (position), defaultForPosition (position), nullptr);
    }

    /** The number of records to send for one child: its own property count, but never
        past the names, whose positions alone say which parameter a value is for. */
    int countToSend (const juce::ValueTree& child, const juce::Array<juce::Identifier>& names, int storedCount)
    {
        return juce::jmin (child.getNumProperties(), names.size(), storedCount);
    }

    void storeAt (juce::ValueTree& child, const juce::Array<juce::Identifier>& names, int position,
                  const juce::var& value)
    {
        // A position without a name (a template shorter than the parameter set) has no
        // property to go to.
        if (juce::isPositiveAndBelow (position, names.size()))
            child.setProperty (names.getReference (position), value, nullptr);
    }
}

//==============================================================================
PresetStates::PresetStates (Audio& a)
    : PresetStates (a, getPresetFolderFor (juce::File::getSpecialLocation (juce::File::currentApplicationFile)))
{
}

PresetStates::PresetStates (Audio& a, const juce::File& folder)
    : audio (a),
      presetFolder (folder)
{
    load();
}

juce::File PresetStates::getPresetFolderFor (const juce::File& applicationFile)
{
    auto folder = applicationFile;

    for (int level = 0; level < 5; ++level)
        folder = folder.getParentDirectory();

    return folder.getChildFile ("resourcesFolder");
}

void PresetStates::load()
{
    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();

    zeroPresetFile = presetFolder.getChildFile ("zeroPreset.xml");

    if (! zeroPresetFile.existsAsFile())
        return;

    fillIdentifiers();

    if (fillDefault())
        fillPresets();
}

juce::File PresetStates::getPresetFile (int index) const
{
    return presetFolder.getChildFile ("preset" + juce::String (index + 1) + ".xml");
}

//==============================================================================
void PresetStates::fillIdentifiers()
{
    readIdentifiers (readPresetFile (zeroPresetFile), floatIdentifiers, intIdentifiers, boolIdentifiers);
}

bool PresetStates::fillDefault()
{
    defaultPreset = readPresetFile (zeroPresetFile);

    // Floats are kept as the float default widened to double, the form the file
    // writer prints with all its digits.
    applyDefaults (defaultPreset.getChildWithName (floatsType), floatIdentifiers,
                   [this] (int p) { return juce::var ((double) audio.getFloatParameterValue (p, true)); });
    applyDefaults (defaultPreset.getChildWithName (intsType), intIdentifiers,
                   [this] (int p) { return juce::var (audio.getIntParameterValue (p, true)); });
    applyDefaults (defaultPreset.getChildWithName (boolsType), boolIdentifiers,
                   [this] (int p) { return juce::var (audio.getBoolParameterValue (p, true)); });

    return defaultPreset.isValid();
}

bool PresetStates::fillPresets()
{
    bool allValid = true;

    for (int index = 0; index < numPresets; ++index)
    {
        const auto file = getPresetFile (index);

        if (file.exists())
        {
            presets[index] = readPresetFile (file);

            // A file that holds no preset (broken XML, no element, the empty file a save
            // without template leaves) stands in as the default preset. The file itself is
            // left alone until the user writes or initialises that preset.
            if (! presets[index].isValid())
                presets[index] = defaultPreset.createCopy();
        }
        else
        {
            presets[index] = defaultPreset.createCopy();
            savePresetToFile (index);
        }

        allValid = allValid && presets[index].isValid();
    }

    return allValid;
}

//==============================================================================
bool PresetStates::savePresetToFile (int index)
{
    if (! isPresetIndex (index))
        return false;

    const auto file = getPresetFile (index);

    if (! presets[index].isValid())
    {
        // Without a template there is no preset to write. The file is still created,
        // empty; the next start reads it as the default preset.
        if (! file.exists())
            file.create();

        return false;
    }

    return PresetFileWriter::write (presets[index], file);
}

void PresetStates::selectPreset (int index)
{
    if (! isPresetIndex (index))
        return;

    sendPreset (audio, presets[index], floatIdentifiers, intIdentifiers, boolIdentifiers);
    currentPreset = index;
}

bool PresetStates::overwritePreset (int index)
{
    if (! isPresetIndex (index))
        return false;

    juce::ValueTree floats, ints, bools;

    if (presets[index].isValid())
    {
        // A preset read from a file may lack a child; the snapshot would then be dropped
        // while the save reports success, so the missing child is added.
        floats = presets[index].getOrCreateChildWithName (floatsType, nullptr);
        ints = presets[index].getOrCreateChildWithName (intsType, nullptr);
        bools = presets[index].getOrCreateChildWithName (boolsType, nullptr);
    }

    audio.pushCurrentParametersToQueue();

    ParameterChange change;

    while (audio.snapshotQueue.pop (change))
        storeSnapshotValue (change, floats, ints, bools);

    return savePresetToFile (index);
}

void PresetStates::storeSnapshotValue (const ParameterChange& change, juce::ValueTree& floats,
                                       juce::ValueTree& ints, juce::ValueTree& bools)
{
    switch (change.kind)
    {
        case floatKind:
            storeAt (floats, floatIdentifiers, change.id, (double) change.floatValue());
            break;

        case integerKind:
            storeAt (ints, intIdentifiers, change.id - audio.intIdOffset, change.intValue());
            break;

        case boolKind:
            storeAt (bools, boolIdentifiers, change.id - audio.boolIdOffset, change.boolValue());
            break;

        default:
            break;
    }
}

bool PresetStates::initPreset (int index)
{
    if (! isPresetIndex (index))
        return false;

    presets[index] = defaultPreset.createCopy();
    const bool saved = savePresetToFile (index);
    currentPreset = index;
    return saved;
}

juce::ValueTree PresetStates::getCurrentPreset() const
{
    if (! isPresetIndex (currentPreset))
        return {};

    return presets[currentPreset].createCopy();
}

//==============================================================================
juce::ValueTree PresetStates::readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::XmlDocument document (file);
    const auto element = document.getDocumentElement (false);

    if (element == nullptr)
        return {};

    return juce::ValueTree::fromXml (*element);
}

void PresetStates::readIdentifiers (const juce::ValueTree& templateTree,
                                    juce::Array<juce::Identifier>& floatNames,
                                    juce::Array<juce::Identifier>& intNames,
                                    juce::Array<juce::Identifier>& boolNames)
{
    readNames (templateTree, floatsType, storedFloatCount, floatNames);
    readNames (templateTree, intsType, storedIntCount, intNames);
    readNames (templateTree, boolsType, storedBoolCount, boolNames);
}

void PresetStates::sendPreset (Audio& audio, const juce::ValueTree& preset,
                               const juce::Array<juce::Identifier>& floatNames,
                               const juce::Array<juce::Identifier>& intNames,
                               const juce::Array<juce::Identifier>& boolNames)
{
    auto& queue = audio.parameterQueue;
    queue.push (ParameterChange::forBool (ParameterIds::resetRequest, true));

    const auto floats = preset.getChildWithName (floatsType);
    const int floatCount = countToSend (floats, floatNames, storedFloatCount);

    for (int p = 0; p < floatCount; ++p)
    {
        auto value = (float) floats[floatNames.getReference (p)];

        // "nan" and "inf" parse as numbers, and a smoothed parameter that takes one in
        // never recovers; the default keeps the sound playable.
        if (! std::isfinite (value))
            value = audio.getFloatParameterValue (p, true);

        queue.push (ParameterChange::forFloat (p, value));
    }

    const auto ints = preset.getChildWithName (intsType);
    const int intCount = countToSend (ints, intNames, storedIntCount);

    for (int p = 0; p < intCount; ++p)
        queue.push (ParameterChange::forInt (audio.intIdOffset + p, (int) ints[intNames.getReference (p)]));

    const auto bools = preset.getChildWithName (boolsType);
    const int boolCount = countToSend (bools, boolNames, storedBoolCount);

    for (int p = 0; p < boolCount; ++p)
        queue.push (ParameterChange::forBool (audio.boolIdOffset + p, (bool) bools[boolNames.getReference (p)]));
}
