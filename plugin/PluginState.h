#pragma once

#include "engine/StoredParameterValues.h"

#include <juce_core/juce_core.h>

/** The plug-in's saved state: the current sound as a preset file, the same document the
    panel writes to the preset folder, read back by the preset reader (PresetReader) as
    the program and kav_render read preset files. */
class PluginState
{
public:
    /** The preset document for the given values, laid out as the template. */
    static juce::MemoryBlock write (const StoredParameterValues& values);

    /** The values a saved state gives: each one stored as a number of its kind, held to
        its control's range; the default for a value that is missing or no number. A
        state that is no preset document at all (hostile, truncated, empty) gives the
        default sound. */
    static StoredParameterValues read (const void* data, int sizeInBytes);
};
