// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Text from outside the program (a value in a preset file, where a link points) made
    fit to be quoted in a one-line error message. A preset file can hold a value with
    line breaks or thousands of characters, which would otherwise break the message
    over many lines or push everything after it out of a message box. */
class MessageText
{
public:
    /** Values longer than this many characters are cut, saying how much was left out. */
    static constexpr int maxQuotedLength = 40;

    /** The text in double quotes on one line: control characters and line or paragraph
        separators written as escapes ("\n", "\t", "\x1b", "\u2028"), a backslash and a
        double quote escaped, and text past maxQuotedLength characters replaced by
        "..." and the number of characters left out. */
    static juce::String quote (const juce::String& text);

private:
    static juce::String escape (juce::juce_wchar c);
};
