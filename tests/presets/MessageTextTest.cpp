// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/MessageText.h"

#include <gtest/gtest.h>

// The cases show how MessageText::quote works: it wraps the value in double quotes and escapes
// line breaks, tabs, ESC, quotes, backslashes, DEL, C1 codes and the Unicode line and paragraph
// separators. Other letters beyond ASCII are kept. The cut counts characters of the value, not of
// the escaped text, so 6000 characters become 40 plus "(5960 more characters)". Forty-one newlines
// give forty escaped ones and the singular "(1 more character)".
TEST (MessageText, AQuotedValueStaysOnOneLineAndShort)
{
    // The what field names the case in the failure message, and quoted is the exact text expected.
    struct Case { const char* what; juce::String value; juce::String quoted; };
    const Case cases[] = {
        { "plain",            "loud",                       "\"loud\"" },
        { "empty",            "",                           "\"\"" },
        { "line breaks",      "lo\r\nud",                   "\"lo\\r\\nud\"" },
        { "tab and escape",   "a\tb\x1b[2J",                "\"a\\tb\\x1b[2J\"" },
        { "quote, backslash", "say \"hi\\\"",               "\"say \\\"hi\\\\\\\"\"" },
        { "delete and C1",    juce::String::charToString (0x7f) + juce::String::charToString (0x85),
                                                            "\"\\x7f\\x85\"" },
        { "line separators",  juce::String::charToString (0x2028) + "x" + juce::String::charToString (0x2029),
                                                            "\"\\u2028x\\u2029\"" },
        { "letters beyond ASCII kept", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"), juce::String::fromUTF8 ("\"\xc3\xa9t\xc3\xa9\"") },
        { "forty characters", juce::String::repeatedString ("ab", 20), "\"" + juce::String::repeatedString ("ab", 20) + "\"" },
        { "long",             juce::String::repeatedString ("ab", 3000),
                              "\"" + juce::String::repeatedString ("ab", 20) + "\"... (5960 more characters)" },
        { "long and broken",  juce::String::repeatedString ("\n", 41),
                              "\"" + juce::String::repeatedString ("\\n", 40) + "\"... (1 more character)" },
    };

    // The case name goes with each failure, so one broken case does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ (MessageText::quote (c.value), c.quoted) << c.what;
}
