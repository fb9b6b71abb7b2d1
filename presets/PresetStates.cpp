// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetStates.h"

#include "PresetFileWriter.h"
#include "PresetPath.h"
#include "ProgramFolders.h"
#include "engine/ParameterTable.h"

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
    anyUnread = true;
}

void PresetStates::noteDefaultedValues (const juce::File& file, const juce::ValueTree& preset)
{
    // Hand-edited values, or values a file lacks: the engine and the panel both take the
    // default for each, and the user hears of it once, with the files that could not be
    // read.
    const auto reading = PresetReader::readValues (preset);

    if (reading.isWhole())
        return;

    loadProblems.add (file.getFullPathName() + ": defaults played for " + reading.defaulted.joinIntoString (", "));
    anyDefaulted = true;
}

//==============================================================================
bool PresetStates::fillDefault()
{
    juce::ValueTree templateTree;
    const auto read = PresetReader::read (zeroPresetFile, templateTree);

    if (read.failed())
    {
        noteLoadProblem (zeroPresetFile, read.getErrorMessage() + ", so no preset can be loaded or saved");
        return false;
    }

    // Its values are never played, but a name it lacks would be missing from every
    // preset it makes, were the defaults not filled in.
    noteDefaultedValues (zeroPresetFile, templateTree);
    defaultPreset = PresetReader::defaultPreset (templateTree);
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
            const auto read = PresetReader::read (file, presets[index]);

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
                noteDefaultedValues (file, presets[index]);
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

    // Without a template there is no preset, only the reset that heads every selection.
    if (presets[index].isValid())
        PresetReader::send (audio, PresetReader::readValues (presets[index]).values, PresetReader::Onset::glide);
    else
        audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::resetRequest, true));

    currentPreset = index;
}

bool PresetStates::overwritePreset (int index)
{
    if (! isPresetIndex (index))
        return false;

    // A preset read from a file may lack a group or a name; they are added, and any
    // other text in the file stays.
    PresetReader::storeValues (presets[index], audio.storedValues());
    return savePresetToFile (index);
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
