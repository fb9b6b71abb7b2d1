// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Turns the bytes of a preset file or of the template into a preset tree: the document
    element becomes the root, its child elements become child nodes, attributes become
    text properties in document order. Text, comments and processing instructions carry
    nothing a preset uses and are skipped.

    A preset file can hold anything, so the bytes go to expat, a parser made for
    untrusted input, and never to juce::XmlDocument, which overflows the stack on deep
    nesting, reads past its input on some XML declarations and never returns on some
    malformed documents. On top of expat's own checks the input size, the nesting depth
    and the growth of entity references are bounded, so a document costs at most a few
    megabytes and milliseconds however it is built. */
class PresetXmlReader
{
public:
    /** Real presets are a few kilobytes. */
    static constexpr size_t maxDocumentBytes = 64 * 1024;

    /** Real presets nest two levels deep (root, then FLOATS, INTS and BOOLS). */
    static constexpr int maxDepth = 32;

    /** The tree, or a failed result (and an invalid tree) saying what is wrong with the
        document, without a file name. */
    static juce::Result parse (const void* data, size_t numBytes, juce::ValueTree& tree);
};
