// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Audio.h"
#include "engine/StoredParameterValues.h"

#include <juce_data_structures/juce_data_structures.h>

/** The one reader of presets, for the program's preset store, kav_render and the
    plug-in's state: a preset file or document into a tree, a tree into the values it
    gives every stored parameter, and those values into an engine.

    Names, kinds and groups come from the parameter table: the value of parameter
    `masterLevel` is the attribute of that name in the group "FLOATS", wherever it
    stands. One rule for every value the table names: a number of its kind is held to
    the range of its control; a value that is missing, or is no number of its kind
    (see PresetValue), gives the parameter's default, and the reading names it. Names
    the table does not know are left alone. */
class PresetReader
{
public:
    /** What a preset gives the stored parameters. */
    struct Reading
    {
        StoredParameterValues values = StoredParameterValues::defaults();

        /** Each value that gave way to its default, in id order: `aDecay (missing)`,
            `filterQ="loud" (not a number)`, or `no BOOLS group` for a whole group. Text
            from the file is quoted on one line and cut short when long. */
        juce::StringArray defaulted;

        /** True when every stored parameter has a number of its kind in the preset. */
        bool isWhole() const noexcept { return defaulted.isEmpty(); }
    };

    /** Reads a preset file or the template into a tree. Only a regular file of at most
        PresetXmlReader::maxDocumentBytes is read, and only by PresetXmlReader. On
        failure the tree is invalid and the result says why, without the file name:
        "no such file", "not a preset file (bad XML: ...)" and so on. */
    static juce::Result read (const juce::File& file, juce::ValueTree& preset);

    /** The same for a document in memory (a plug-in's saved state). */
    static juce::Result read (const void* data, size_t numBytes, juce::ValueTree& preset);

    /** The values of a preset tree, by the rule above. An invalid tree gives every
        default, with its three groups named as missing. */
    static Reading readValues (const juce::ValueTree& preset);

    /** The template compiled into the program (resources/resourcesFolder/zeroPreset.xml),
        for those without a preset folder. */
    static const juce::ValueTree& builtInTemplate();

    /** The default preset laid out as presets are written: the template's root, then
        the groups "FLOATS", "INTS" and "BOOLS" with every stored name in table order at
        its default (a float as its single-precision value widened to double). An
        invalid template gives an invalid tree. */
    static juce::ValueTree defaultPreset (const juce::ValueTree& templateTree);

    /** Sets every stored name of the preset to its value as a number, in place: a name
        already there keeps its place, a missing one is added at the end of its group,
        a missing group is added. Other names stay as they were. */
    static void storeValues (juce::ValueTree& preset, const StoredParameterValues& values);

    /** How a preset sent to an engine takes over from the sound before it. */
    enum class Onset
    {
        glide,      ///< smoothed values glide to the preset's, as a preset selected while playing
        immediate   ///< in force from the next sample (a restored session, a preset before a render)
    };

    /** Message thread: `resetRequest` and one record per stored parameter (floats, ints,
        bools, each in id order) into the engine's parameterQueue; `settleRequest` after
        them for an immediate onset. */
    static void send (Audio& audio, const StoredParameterValues& values, Onset onset);

    /** Message thread: send(), then installWaveshapes(). */
    static void apply (Audio& audio, const StoredParameterValues& values, Onset onset);

    /** Message thread: the waveshapes the values give the three strips, as the panel's
        waveshape buttons install them after a selection, for hosts without a panel. A
        strip that already has its waveshape keeps its voices. */
    static void installWaveshapes (Audio& audio, const StoredParameterValues& values);
};
