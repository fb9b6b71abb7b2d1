// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Where the program finds its pictures and preset template and keeps its presets.

    Two layouts. Run from the build's staged tree, everything lies around the executable:
    the pictures in "images" two folders above it, the template and the presets in
    "resourcesFolder" five folders above it. Installed (the executable in <prefix>/bin,
    its files in <prefix>/share/kav-radudireri), it cannot write beside itself: the
    presets live in the user's data folder, $XDG_DATA_HOME/KAV_Radudireri/presets, the
    folder the plug-ins use, so a preset written in one shows in the other; the first
    start copies the installed template there and the preset store makes the sixteen
    presets from it.

    An executable counts as installed when the data folder beside its bin folder holds
    the template (the build sets the path from one to the other, KAV_DATA_FROM_BIN). Paths are followed to the real executable, so a program started through
    PATH or a link finds the files of the tree it really lies in. */
class ProgramFolders
{
public:
    static constexpr const char* templateFileName = "zeroPreset.xml";

    struct Layout
    {
        bool installed = false;
        juce::File images;           ///< the panel's pictures
        juce::File presetTemplate;   ///< the template as shipped
        juce::File presets;          ///< where the sixteen presets and their template are kept
    };

    /** The layout of the executable at that path; `userPresets` is where an installed
        program keeps its presets. */
    static Layout forExecutable (const juce::File& executable, const juce::File& userPresets);

    /** The path from an installed executable's folder to its data folder, as the build
        sets it ("../share/kav-radudireri" for the usual bin and share). */
    static juce::String installedDataFromBin();

    /** The running program's layout. */
    static Layout ofRunningProgram();

    /** $XDG_DATA_HOME/KAV_Radudireri/presets, with ~/.local/share for an unset or
        relative XDG_DATA_HOME. */
    static juce::File userPresetFolder();

    /** Makes the folder and copies the template into it when it has none (the preset
        store then writes the sixteen presets from it); a template already there is kept,
        whatever it holds. Returns the folder. An error leaves the folder as it is: the
        preset store then names what is missing. */
    static juce::File preparePresetFolder (const juce::File& folder, const juce::File& presetTemplate);

    /** The running program's own file with links resolved, as the system knows it. */
    static juce::File runningExecutable();
};
