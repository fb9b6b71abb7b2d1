#pragma once

#include "engine/Audio.h"

#include <juce_data_structures/juce_data_structures.h>

/** Reads a preset file and applies it to an engine the way selecting a preset in the
    app does, with the compiled-in template naming the parameters. */
class PresetLoader
{
public:
    /** Reads the file with the app's guarded reader and checks it is a complete preset:
        the FLOATS, INTS and BOOLS groups with every template name, each value a number
        of its kind as the app reads it. The error says what is wrong, without the file
        name. */
    static juce::Result read (const juce::File& file, juce::ValueTree& preset);

    /** Message thread: `resetRequest` and every value through the engine's
        parameterQueue, then the waveshapes, as the panel does; a waveshape the strip
        already has leaves its voices alone. */
    static void apply (Audio& audio, const juce::ValueTree& preset);

private:
    struct Names
    {
        juce::Array<juce::Identifier> floats, ints, bools;
    };

    enum class ValueKind { floatValue, intValue, boolValue };

    static const Names& templateNames();
    static juce::Result checkGroup (const juce::ValueTree& preset, const char* groupName,
                                    const juce::Array<juce::Identifier>& names, ValueKind kind);
};
