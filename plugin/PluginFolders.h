// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Where a plug-in finds its files. It has no staged tree around it: the pictures and
    the preset template ship inside its bundle, in "Resources" (beside the LV2 bundle's
    library, or in a VST3 bundle's Contents), and the presets live in the user's data
    folder, shared by every instance and by both formats. */
class PluginFolders
{
public:
    /** "Resources" in the bundle of the library this code runs in. */
    static juce::File bundleResources();

    /** The stand-alone program's folder when installed (ProgramFolders::userPresetFolder):
        $XDG_DATA_HOME/KAV_Radudireri/presets, with ~/.local/share for an unset or
        relative XDG_DATA_HOME. */
    static juce::File presetFolder();

    /** Makes the preset folder and copies the template into it when it has none (the
        preset store then writes the sixteen presets from it). Returns the folder; an
        error leaves the folder as it is and the preset store reports what is missing. */
    static juce::File preparePresetFolder();
};
