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
        old file whole. Fails when the tree is invalid or nothing could be written,
        saying why without the file name. */
    static juce::Result write (const juce::ValueTree& preset, const juce::File& file);

    /** The document as it would be written to a file. */
    static juce::String toDocument (const juce::ValueTree& preset);

    /** The text of a float parameter: the value widened to double, up to 20 significant
        digits in general notation, as printf's "%.20g" in the C locale (0.1f gives
        "0.10000000149011611938", 1 gives "1"). */
    static juce::String formatFloat (float value);

    /** The text written for one property value. */
    static juce::String formatValue (const juce::var& value);

private:
    static std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& tree);
    static juce::XmlElement::TextFormat fileFormat();
};
