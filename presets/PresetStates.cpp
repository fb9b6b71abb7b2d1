#include "PresetStates.h"

#include "PresetFileWriter.h"
#include "PresetPath.h"
#include "ProgramFolders.h"

namespace
{
    constexpr const char* floatsType = "FLOATS";
    constexpr const char* intsType = "INTS";
    constexpr const char* boolsType = "BOOLS";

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
    : PresetStates (a, getAppPresetFolder())
{
}

PresetStates::PresetStates (Audio& a, const juce::File& folder)
    : audio (a),
      presetFolder (folder)
{
    load();
}

juce::File PresetStates::getAppPresetFolder()
{
    const auto layout = ProgramFolders::ofRunningProgram();

    // An installed program's folder is the user's: it gets the template on first use.
    if (layout.installed)
        return ProgramFolders::preparePresetFolder (layout.presets, layout.presetTemplate);

    return layout.presets;
}

void PresetStates::load()
{
    zeroPresetFile = presetFolder.getChildFile ("zeroPreset.xml");

    if (! preparePresetFolder())
        return;

    PresetFileWriter::removeStaleTemporaryFiles (presetFolder);

    if (! zeroPresetFile.existsAsFile())
    {
        const auto brokenLink = PresetPath::describeBrokenLink (zeroPresetFile);
        noteLoadProblem (zeroPresetFile, (brokenLink.isNotEmpty() ? brokenLink : "no such file")
                                             + ", so no preset can be loaded or saved");
        return;
    }

    fillIdentifiers();

    if (fillDefault())
        fillPresets();
}

bool PresetStates::preparePresetFolder()
{
    if (presetFolder.isDirectory())
        return true;

    auto reason = PresetPath::describeBrokenLink (presetFolder);

    if (reason.isEmpty() && presetFolder.exists())
        reason = "is a file, not a folder";

    if (reason.isEmpty())
    {
        const auto created = presetFolder.createDirectory();

        if (created.wasOk())
            return true;

        reason = "could not be created (" + describeFailedCreation (created) + ")";
    }

    folderProblem = presetFolder.getFullPathName() + " " + reason;
    noteLoadProblem (presetFolder, reason + ", so no preset can be loaded or saved");
    return false;
}

juce::File PresetStates::getPresetFile (int index) const
{
    return presetFolder.getChildFile (presetFileName (index));
}

void PresetStates::noteLoadProblem (const juce::File& file, const juce::String& reason)
{
    loadProblems.add (file.getFullPathName() + ": " + reason);
}

void PresetStates::noteValuesThatAreNotNumbers (const juce::File& file, const juce::ValueTree& preset)
{
    // Hand-edited values: the engine and the panel both take the default for each, and
    // the user hears of it once, with the files that could not be read.
    const auto values = PresetFile::findValuesThatAreNotNumbers (preset, floatIdentifiers, intIdentifiers, boolIdentifiers);

    if (! values.isEmpty())
        noteLoadProblem (file, "not numbers, so their defaults are played: " + values.joinIntoString (", "));
}

//==============================================================================
void PresetStates::fillIdentifiers()
{
    juce::ValueTree templateTree;
    const auto read = PresetFile::read (zeroPresetFile, templateTree);

    if (read.failed())
        noteLoadProblem (zeroPresetFile, read.getErrorMessage() + ", so no preset can be loaded or saved");

    PresetFile::readIdentifiers (templateTree, floatIdentifiers, intIdentifiers, boolIdentifiers);
}

bool PresetStates::fillDefault()
{
    // A template that cannot be read was reported by fillIdentifiers.
    PresetFile::read (zeroPresetFile, defaultPreset);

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

        // A link that leads nowhere is read, and so named as a problem, rather than
        // taken for a missing file and replaced.
        if (PresetPath::isPresent (file))
        {
            const auto read = PresetFile::read (file, presets[index]);

            // A file that holds no preset (broken XML, no element, the empty file a save
            // without template leaves, anything too large or too deep) stands in as the
            // default preset. The file itself is left alone until the user writes or
            // initialises that preset.
            if (read.failed())
            {
                noteLoadProblem (file, read.getErrorMessage() + "; the default preset takes its place");
                presets[index] = defaultPreset.createCopy();
            }
            else
            {
                noteValuesThatAreNotNumbers (file, presets[index]);
            }
        }
        else
        {
            presets[index] = defaultPreset.createCopy();
            createPresetFile (index);
        }

        allValid = allValid && presets[index].isValid();
    }

    noteUncreatedPresetFiles();
    return allValid;
}

juce::String PresetStates::describeFailedCreation (const juce::Result& created) const
{
    // A file or a broken link in the way above the folder makes the system say only
    // "File exists" of it; the first thing that is there names the real reason.
    for (auto above = presetFolder.getParentDirectory(); above != above.getParentDirectory(); above = above.getParentDirectory())
    {
        if (! PresetPath::isPresent (above))
            continue;

        if (above.isDirectory())
            break;

        const auto brokenLink = PresetPath::describeBrokenLink (above);
        return above.getFullPathName() + " " + (brokenLink.isNotEmpty() ? brokenLink : "is a file, not a folder");
    }

    return created.getErrorMessage();
}

void PresetStates::createPresetFile (int index)
{
    const auto written = PresetFileWriter::write (presets[index], getPresetFile (index));

    if (written.failed())
        uncreatedFileReasons.add (written.getErrorMessage());
}

void PresetStates::noteUncreatedPresetFiles()
{
    // A folder that cannot be written fails every file alike: one line per reason.
    auto reasons = uncreatedFileReasons;
    reasons.removeDuplicates (false);

    for (const auto& reason : reasons)
    {
        int count = 0;

        for (const auto& r : uncreatedFileReasons)
            count += r == reason ? 1 : 0;

        noteLoadProblem (presetFolder, juce::String (count) + (count == 1 ? " missing preset file" : " missing preset files")
                                           + " could not be created (" + reason + "); "
                                           + (count == 1 ? "its preset starts" : "their presets start") + " as the default preset");
    }

    uncreatedFileReasons.clear();
}

//==============================================================================
bool PresetStates::savePresetToFile (int index)
{
    if (! isPresetIndex (index))
    {
        lastSaveError = "there is no preset " + juce::String (index + 1) + "; the bank holds presets 1 to 16";
        return false;
    }

    const auto file = getPresetFile (index);

    if (! presets[index].isValid())
    {
        // Without a template there is no preset to write. The file is still created,
        // empty; the next start reads it as the default preset.
        if (! PresetPath::isPresent (file))
            file.create();

        lastSaveError = file.getFullPathName() + ": not saved, since "
                      + (folderProblem.isNotEmpty() ? folderProblem
                                                    : "the template " + zeroPresetFile.getFullPathName() + " could not be read");
        return false;
    }

    const auto written = PresetFileWriter::write (presets[index], file);
    lastSaveError = written ? juce::String() : file.getFullPathName() + ": " + written.getErrorMessage();
    return written.wasOk();
}

void PresetStates::selectPreset (int index)
{
    if (! isPresetIndex (index))
        return;

    PresetFile::sendPreset (audio, presets[index], floatIdentifiers, intIdentifiers, boolIdentifiers);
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
