// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/StoredParameterValues.h"

#include <juce_core/juce_core.h>

/** The plug-in's saved state: the current sound as a preset file, the same document the
    panel writes to the preset folder, read back by the preset reader (PresetReader) as
    the program and kav_render read preset files. The plug-in's own setting rides beside
    the preset only when it is off (`<PLUGIN followHostTempo="0"/>`): preset readers pass
    over the element, and a state without it (older ones) follows the host's tempo. */
class PluginState
{
public:
    /** What a saved state holds. */
    struct Contents
    {
        StoredParameterValues values = StoredParameterValues::defaults();
        bool followHostTempo = true;
    };

    /** The preset document for the given values, laid out as the template. */
    static juce::MemoryBlock write (const StoredParameterValues& values, bool followHostTempo = true);

    /** What a saved state gives: each value stored as a number of its kind, held to its
        control's range; the default for a value that is missing or no number. A state
        that is no preset document at all (hostile, truncated, empty) gives the default
        sound, following the host's tempo. */
    static Contents read (const void* data, int sizeInBytes);
};
