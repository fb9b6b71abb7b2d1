// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageText.h"

// taken counts source characters, not output, so escapes can make the quoted text longer. For a
// 45-character value, 40 characters are escaped, then "... (5 more characters)" follows.
juce::String MessageText::quote (const juce::String& text)
{
    juce::String quoted ("\"");
    int taken = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++taken)
    {
        if (taken == maxQuotedLength)
        {
            const int leftOut = text.length() - taken;
            return quoted + "\"... (" + juce::String (leftOut) + (leftOut == 1 ? " more character)" : " more characters)");
        }

        quoted << escape (*p);
    }

    return quoted + "\"";
}

juce::String MessageText::escape (juce::juce_wchar c)
{
    switch (c)
    {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\\': return "\\\\";
        case '"':  return "\\\"";
        default:   break;
    }

    // C0 and C1 controls, DEL, and the characters that break a line by themselves.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);

    // toHexString gives four digits for both, so no padding is needed here, unlike the two-digit
    // controls above.
    if (c == 0x2028 || c == 0x2029)
        return "\\u" + juce::String::toHexString ((int) c);

    return juce::String::charToString (c);
}
