#pragma once

#include "engine/Audio.h"

#include <juce_data_structures/juce_data_structures.h>

/** The steps that read one preset file and apply it to an engine: shared by the preset
    store and by tools that work without a preset folder. */
class PresetFile
{
public:
    /** Reads a preset file or the template into a preset tree. Only a regular file of
        at most PresetXmlReader::maxDocumentBytes is read, and only by PresetXmlReader.
        On failure the tree is invalid and the result says why, without the file name:
        "no such file", "not a preset file (bad XML: ...)" and so on. */
    static juce::Result read (const juce::File& file, juce::ValueTree& preset);

    /** Fills the three names arrays from a template tree, in template order. Names past
        the parameters a preset stores (15 floats, 16 ints, 14 bools) are left out, since
        no preset value belongs to them. An invalid tree gives empty arrays. */
    static void readIdentifiers (const juce::ValueTree& templateTree,
                                 juce::Array<juce::Identifier>& floatNames,
                                 juce::Array<juce::Identifier>& intNames,
                                 juce::Array<juce::Identifier>& boolNames);

    /** Writes `resetRequest` and then one record per property of the preset into the
        engine's parameterQueue: floats, ints, bools, each in name order. A child's
        positions past the names are not sent. Each value goes through PresetValue: held
        to its control's range, the default for a value that is not a number of its
        kind, 0 or false (held to the range) for a name the preset lacks. */
    static void sendPreset (Audio& audio, const juce::ValueTree& preset,
                            const juce::Array<juce::Identifier>& floatNames,
                            const juce::Array<juce::Identifier>& intNames,
                            const juce::Array<juce::Identifier>& boolNames);

    /** The values sendPreset replaces by their parameters' defaults because they are not
        numbers of their kind (see PresetValue), as `name="text"`, in the order they are
        sent; the text is cut short when long. Empty when every value sent is a number. */
    static juce::StringArray findValuesThatAreNotNumbers (const juce::ValueTree& preset,
                                                          const juce::Array<juce::Identifier>& floatNames,
                                                          const juce::Array<juce::Identifier>& intNames,
                                                          const juce::Array<juce::Identifier>& boolNames);

    /** Message thread: installs the waveshapes the preset gives the three strips, as the
        panel's waveshape buttons do after a selection, for hosts without a panel. A strip
        that already has its waveshape keeps its voices. The values are those sendPreset
        sends. */
    static void installWaveshapes (Audio& audio, const juce::ValueTree& preset,
                                   const juce::Array<juce::Identifier>& intNames);
};
