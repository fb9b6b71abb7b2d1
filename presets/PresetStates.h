// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PresetReader.h"
#include "engine/Audio.h"

#include <juce_data_structures/juce_data_structures.h>

/** The sixteen presets, their files and the sending of a selected preset to the engine.

    The template "zeroPreset.xml" gives the presets their layout: the default preset is
    the template with every stored parameter at its default (PresetReader::defaultPreset).
    Which value stands for which parameter comes from the parameter table, by name.
    Preset index i lives in "preset<i + 1>.xml" beside the template.

    Everything runs on the message thread. Files are read once, by the constructor;
    afterwards the presets in memory are the ones that count, and a preset's file is
    rewritten when that preset is overwritten or initialised. */
class PresetStates
{
public:
    /** One preset for each program a MIDI program change selects. */
    static constexpr int numPresets = Audio::numPrograms;

    /** The file name of preset `index` (0 .. numPresets - 1) in a preset folder. */
    static juce::String presetFileName (int index) { return "preset" + juce::String (index + 1) + ".xml"; }

    static bool isPresetIndex (int index) { return index >= 0 && index < numPresets; }

    /** The app's store, in getAppPresetFolder(). Creates the folder when missing,
        removes the temporary files of saves that were killed half-way, and loads
        everything. A folder that is a file or a link leading nowhere, or cannot be
        created, is left alone and named in the load problems. */
    explicit PresetStates (Audio& audio);

    /** A store on the given folder, otherwise as above. */
    PresetStates (Audio& audio, const juce::File& presetFolder);

    /** Builds the default preset from the template. Returns whether there is a default
        preset (false when the template is unreadable). Values the template lacks, or holds
        as no number, are named in the load problems. */
    bool fillDefault();

    /** Loads the sixteen preset files and creates every missing one from the default
        preset. A file that cannot be read as a preset (see PresetReader::read), a link
        leading nowhere among them, is taken as the default preset in memory, left on
        disk as it is and named in the load problems; so are files that could not be
        created. Returns whether all sixteen are valid. */
    bool fillPresets();

    /** Writes preset `index` to its file. Returns false when nothing was saved: an index
        outside 0..15, no preset to write (no template), or a failed write; the last
        save error then says why. */
    bool savePresetToFile (int index);

    /** Sends preset `index` to the engine and makes it the current preset. An index
        outside 0..15 is ignored. */
    void selectPreset (int index);

    /** Stores the engine's current values into preset `index` and saves it. Sends
        nothing and leaves the current preset as it is. Returns the save's result. */
    bool overwritePreset (int index);

    /** Resets preset `index` to the default preset, saves it and makes it current.
        Sends nothing. Returns the save's result. */
    bool initPreset (int index);

    /** One line per preset file (or template) that could not be read when the store
        loaded, naming the file and what was wrong, and one per file read with values
        missing or not numbers of their kind (their defaults are played instead), naming
        the file and the values; empty when every file was read in full. */
    juce::StringArray getLoadProblems() const { return loadProblems; }

    /** Among the load problems: a file, the template or the folder could not be read or
        created. */
    bool hasUnreadFiles() const { return anyUnread; }

    /** Among the load problems: a file was read with values missing or not numbers. */
    bool hasDefaultedValues() const { return anyDefaulted; }

    /** The folder the store reads and writes its files in. */
    juce::File getPresetFolder() const { return presetFolder; }

    /** Why the last save failed, naming the file; empty after a save that worked. */
    juce::String getLastSaveError() const { return lastSaveError; }

    /** A deep copy of the current preset; an invalid tree while there is none. */
    juce::ValueTree getCurrentPreset() const;

    /** Where the running program keeps its presets (see ProgramFolders): run from the
        staged tree, the folder "resourcesFolder" in the fifth ancestor folder of the
        executable; installed, the user's data folder, which is made and given the
        installed template when it has none. */
    static juce::File getAppPresetFolder();

private:
    void load();
    bool preparePresetFolder();
    juce::String describeFailedCreation (const juce::Result& created) const;
    void createPresetFile (int index);
    void noteUncreatedPresetFiles();
    juce::File getPresetFile (int index) const;
    void noteLoadProblem (const juce::File& file, const juce::String& reason);
    void noteDefaultedValues (const juce::File& file, const juce::ValueTree& preset);

    Audio& audio;
    juce::File presetFolder;
    juce::File zeroPresetFile;
    juce::ValueTree defaultPreset;
    juce::ValueTree presets[numPresets];
    int currentPreset = -1;
    juce::StringArray loadProblems;
    bool anyUnread = false;
    bool anyDefaulted = false;
    juce::String lastSaveError;
    juce::String folderProblem;                 ///< why there is no folder to work in
    juce::StringArray uncreatedFileReasons;     ///< while loading: why files could not be created

    JUCE_DECLARE_NON_COPYABLE (PresetStates)
};
