// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Writes a preset tree as a preset file.

    The layout is the framework's XML layout (declaration, empty line, CRLF line ends,
    two-space indent, attributes wrapped after 60 characters). Values are printed by
    this class rather than by juce::var, whose text for doubles is too short to bring
    a float back exactly: a double is taken to be a float value widened to double and
    is printed with 20 significant digits; text is written back unchanged, so a value
    read from a file keeps its exact spelling; ints print in decimal, bools as 1 or 0. */
class PresetFileWriter
{
public:
    /** Replaces `file` with the preset in one step: the document goes to a temporary
        file beside it, which then takes the file's place, so a failed write leaves the
        old file whole. A link is followed and the file it leads to is replaced, so the
        link stays; a link that leads nowhere is left as it is and the write fails. Fails
        when the tree is invalid or nothing could be written, saying why without the
        file name. */
    static juce::Result write (const juce::ValueTree& preset, const juce::File& file);

    /** A new name for the temporary file of a write to `target`: beside it, named
        "<name>_temp<1 to 8 hex digits><extension>" ("preset3_temp1f2e3d4c.xml"). */
    static juce::File temporaryFileFor (const juce::File& target);

    /** Removes the temporary files that writes to preset1.xml .. preset16.xml left in
        `folder` when the program was killed in the middle of one: regular files named
        exactly as temporaryFileFor names them. A temporary file is locked while its
        write runs, so a file another running copy of the program is still writing is
        left alone. */
    static void removeStaleTemporaryFiles (const juce::File& folder);

    /** Whether `name` is the name temporaryFileFor gives a write to one of the sixteen
        preset files. */
    static bool isPresetTemporaryFileName (const juce::String& name);

    /** The document as it would be written to a file. */
    static juce::String toDocument (const juce::ValueTree& preset);

    /** The text of a float parameter: the value widened to double, up to 20 significant
        digits in general notation, as printf's "%.20g" in the C locale (0.1f gives
        "0.10000000149011611938", 1 gives "1"). */
    static juce::String formatFloat (float value);

    /** The text written for one property value. */
    static juce::String formatValue (const juce::var& value);

private:
    static juce::Result writeLocked (const juce::ValueTree& preset, const juce::File& target);
    static juce::String temporaryNameFor (const juce::File& target, juce::uint32 number);
    static std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& tree);
    static juce::XmlElement::TextFormat fileFormat();
};
