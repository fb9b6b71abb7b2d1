#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The plug-in's saved state: the current sound as a preset file, the same document the
    panel writes to the preset folder. It is read back with the preset store's guarded
    reader and the same clamps; anything that is not a whole preset (hostile, truncated,
    from another program) gives the default sound. */
class PluginState
{
public:
    /** The template preset compiled in: every stored name, with its default value. */
    static const juce::ValueTree& templatePreset();

    /** The template's names, in template order (what PresetFile sends by). */
    static const juce::Array<juce::Identifier>& floatNames();
    static const juce::Array<juce::Identifier>& intNames();
    static const juce::Array<juce::Identifier>& boolNames();

    /** The preset document for the given values, `valueOf (parameterId)` each. The
        plug-in's own setting rides beside the preset only when it is off
        (`<PLUGIN followHostTempo="0"/>`): preset readers pass over the element, and a
        state without it (older ones) follows the host's tempo. */
    static juce::MemoryBlock write (const std::function<float (int parameterId)>& valueOf, bool followHostTempo = true);

    /** The preset in a saved state, or the template when the state is not a complete
        preset: every group and every template name there, each value a number of its
        kind as a preset file is read. */
    static juce::ValueTree read (const void* data, int sizeInBytes);

    /** The "Follow host tempo" setting in a state read(): on unless it says 0. */
    static bool followsHostTempo (const juce::ValueTree& state);

    /** True when `preset` has all three groups with every template name readable. */
    static bool isComplete (const juce::ValueTree& preset);
};
