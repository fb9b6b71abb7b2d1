// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2Turtle.h"

#include "HostParameters.h"
#include "engine/ParameterTable.h"

namespace
{
    using namespace ParameterIds;

    // The range and default of one parameter, already turned into the text that goes into Turtle.
    struct Bounds
    {
        juce::String minimum, maximum, defaultValue;
    };

    // Picks the table by the slot's kind. The float table is indexed by the id itself, while the
    // integer and bool tables are indexed by the id minus their first id.
    Bounds boundsOf (int slot)
    {
        const int id = HostParameters::idOf (slot);

        switch (HostParameters::kindOf (slot))
        {
            case floatKind:
            {
                const auto& row = floatParameterTable[id];
                return { juce::String (row.minValue), juce::String (row.maxValue), juce::String (row.defaultValue) };
            }
            case integerKind:
            {
                const auto& row = intParameterTable[id - firstIntId];
                return { juce::String (row.minValue), juce::String (row.maxValue), juce::String (row.defaultValue) };
            }
            default:
                // Any kind that is neither float nor integer is written as a switch from 0 to 1,
                // with a default of 1 or 0.
                return { "0", "1", boolParameterTable[id - firstBoolId].defaultValue ? "1" : "0" };
        }
    }

    // The integer parameter's minimum, from which the values of its choices count up. It reads the
    // integer table, so it is used only for integer slots.
    int firstValueOf (int slot)
    {
        return intParameterTable[HostParameters::idOf (slot) - firstIntId].minValue;
    }

    juce::String quoted (const juce::String& text)
    {
        // Backslashes are escaped before quotes so that the backslashes added for quotes are not
        // doubled: a"b becomes "a\"b".
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    // The generator's statement about one parameter: from "plug:<name>" at the start of
    // a line to the end of the line closing it (" ."), or -1 when there is none.
    juce::Range<int> statementOf (const juce::String& turtle, const juce::String& name)
    {
        // The newlines on both sides keep one name from matching a longer name that begins with
        // it. The statement must start a line, so one on the text's very first line is not found.
        const auto head = "\nplug:" + name + "\n";
        const int start = turtle.indexOf (head);

        if (start < 0)
            return { -1, -1 };

        const int end = turtle.indexOf (start, " .\n");
        // Adding 1 skips the leading newline. Adding 3 takes in " .\n", so the replacement, which
        // ends in ".\n", keeps the line break: a head found at 10 and " ." at 40 give the range 11
        // to 43.
        return end < 0 ? juce::Range<int> { -1, -1 } : juce::Range<int> { start + 1, end + 3 };
    }
}

juce::String Lv2Turtle::describeParameter (int slot)
{
    const juce::String name = HostParameters::nameOf (slot);
    const auto bounds = boundsOf (slot);
    const auto kind = HostParameters::kindOf (slot);
    const auto choices = HostParameters::choicesOf (slot);

    juce::StringArray lines {
        "plug:" + name,
        "\ta lv2:Parameter ;",
        "\trdfs:label " + quoted (name) + " ;",
        // The framework's client reads and writes every value as a float.
        "\trdfs:range atom:Float ;",
        "\tlv2:default " + bounds.defaultValue + " ;",
        "\tlv2:minimum " + bounds.minimum + " ;",
        "\tlv2:maximum " + bounds.maximum + " ;",
    };

    if (kind == boolKind)
        lines.add ("\tlv2:portProperty lv2:toggled ;");
    else if (kind == integerKind && choices.isEmpty())
        lines.add ("\tlv2:portProperty lv2:integer ;");
    else if (kind == integerKind)
    {
        lines.add ("\tlv2:portProperty lv2:integer , lv2:enumeration ;");

        juce::StringArray points;
        for (int i = 0; i < choices.size(); ++i)
            points.add ("[ rdfs:label " + quoted (choices[i]) + " ; rdf:value " + juce::String (firstValueOf (slot) + i) + " ]");

        lines.add ("\tlv2:scalePoint " + points.joinIntoString (" ,\n\t\t") + " ;");
    }

    if (const auto* unit = HostParameters::unitOf (slot))
        lines.add ("\tunits:unit units:" + juce::String (unit->lv2Name) + " ;");

    // The last statement ends the description.
    auto& last = lines.getReference (lines.size() - 1);
    // Every line added ends in " ;". Dropping those two characters and adding " ." closes the
    // statement on whichever line came last.
    last = last.dropLastCharacters (2) + " .";
    // The trailing newline stands in for the "\n" that statementOf included in the replaced range.
    return lines.joinIntoString ("\n") + "\n";
}

juce::String Lv2Turtle::mend (const juce::String& dspTurtle)
{
    auto turtle = dspTurtle;

    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        // Each name is searched for in the text as already rewritten. A parameter the generator
        // did not describe is left out, and the rest of the text is kept.
        const auto statement = statementOf (turtle, HostParameters::nameOf (slot));

        if (statement.getStart() >= 0)
            turtle = turtle.replaceSection (statement.getStart(), statement.getLength(), describeParameter (slot));
    }

    // An empty address is no address: left out rather than read as this file's own path.
    juce::StringArray lines;
    lines.addLines (turtle);

    // Walks backwards so that removing a line does not skip the one after it.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].contains ("foaf:homepage <>") || lines[i].contains ("foaf:mbox <>"))
            lines.remove (i);

    // trimEnd drops any blank lines at the end, leaving exactly one final newline.
    return lines.joinIntoString ("\n").trimEnd() + "\n";
}

juce::Result Lv2Turtle::mendBundle (const juce::File& library)
{
    const auto file = library.getSiblingFile ("dsp.ttl");
    const auto text = file.loadFileAsString();

    // A missing or unreadable file also loads as empty text, so it fails here before anything is
    // written.
    if (text.isEmpty())
        return juce::Result::fail ("no description in " + file.getFullPathName());

    // Written without a byte-order mark and with "\n" line endings.
    if (! file.replaceWithText (mend (text), false, false, "\n"))
        return juce::Result::fail ("could not write " + file.getFullPathName());

    return juce::Result::ok();
}
