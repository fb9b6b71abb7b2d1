// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetTestSupport.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetStates.h"

#include <gtest/gtest.h>

using namespace presettest;

// The expected texts are the float widened to double and printed like %.20g. Trailing zeros are
// dropped ("1", "0.5"), and exponent form is used outside that format's fixed range ("e-07",
// "e+38"). For example, 0.1f is exactly 0.100000001490116119384765625 as a double, and rounding it
// to twenty significant digits gives 0.10000000149011611938.
TEST (PresetFileWriter, FloatsPrintAsWidenedFloatWithTwentySignificantDigitsAndReadBackExactly)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 0.1f,          "0.10000000149011611938" },
        { 1.0f,          "1" },
        { 0.0f,          "0" },
        { 0.5f,          "0.5" },
        { -0.25f,        "-0.25" },
        { 1.0f / 6.0f,   "0.16666667163372039795" },
        { 0.7f,          "0.69999998807907104492" },
        { 0.01f,         "0.0099999997764825820923" },
        { 44100.0f,      "44100" },
        { 1.0e-7f,       "1.0000000116860974231e-07" },
        { 3.4e38f,       "3.3999999521443642491e+38" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto text = PresetFileWriter::formatFloat (c.value);
        EXPECT_EQ (text, juce::String (c.text));
        // The text is read back through juce::var and narrowed to float. It must give the very
        // same float, so twenty digits lose nothing.
        EXPECT_EQ ((float) juce::var (text), c.value); // what a reader of the file gets back
    }
}

TEST (PresetFileWriter, ValuesPrintByTheirKindAndTextStaysAsItWasRead)
{
    // A double that came from a float prints its full widened expansion. Ints print plainly, bools
    // print as 1 and 0, and strings come out exactly as given, leading space and trailing zero
    // included.
    EXPECT_EQ (PresetFileWriter::formatValue ((double) 0.3f), "0.30000001192092895508");
    EXPECT_EQ (PresetFileWriter::formatValue (-120), "-120");
    EXPECT_EQ (PresetFileWriter::formatValue (true), "1");
    EXPECT_EQ (PresetFileWriter::formatValue (false), "0");
    EXPECT_EQ (PresetFileWriter::formatValue ("0.50"), "0.50");
    EXPECT_EQ (PresetFileWriter::formatValue (" yes"), " yes");
}

// The source has CRLF lines, an attribute wrapped onto a second line, an entity, "+440", "0120",
// "1e-3" and word booleans. Writing the tree read from it back to the same path must reproduce
// every byte.
TEST (PresetFileWriter, AFileReadAndWrittenBackUnchangedKeepsEveryByte)
{
    TemporaryFolder temp;
    const auto original = crlfLines ({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<MY_SOUND>",
        "  <FLOATS masterLevel=\"0.50\" aDecay=\"1e-3\" filterQ=\"0.1000000014901161\"",
        "          comment=\"warm &amp; soft\"/>",
        "  <INTS filterCutoff=\"+440\" arpeggiatorBPM=\"0120\"/>",
        "  <BOOLS oscEnabled1=\"true\" arpeggiatorState=\"no\"/>",
        "</MY_SOUND>" });

    const auto file = temp.file ("preset1.xml");
    writeBytes (file, original);

    ASSERT_TRUE (PresetFileWriter::write (readPresetTree (file), file));
    EXPECT_EQ (file.loadFileAsString(), original);
}

// Covers three cases: a shorter write over a longer file, a non-empty folder standing at the
// target path, and a tree with no content.
TEST (PresetFileWriter, ReplacesTheWholeFileAndReportsWhatCannotBeWritten)
{
    TemporaryFolder temp;
    // The tree is read from source.xml, which is separate from the paths written below, so
    // overwriting them cannot change it.
    const auto preset = readPresetTree ([&]
    {
        const auto f = temp.file ("source.xml");
        writeBytes (f, defaultPresetText());
        return f;
    }());
    ASSERT_TRUE (preset.isValid());

    // A longer old file leaves no tail behind.
    const auto file = temp.file ("preset2.xml");
    writeBytes (file, defaultPresetText() + juce::String::repeatedString ("<!-- old -->\r\n", 50));
    EXPECT_TRUE (PresetFileWriter::write (preset, file));
    EXPECT_EQ (file.loadFileAsString(), defaultPresetText());

    // A folder that is not empty, where the file should be, cannot be replaced; no
    // temporary file stays behind.
    const auto blocked = temp.file ("preset3.xml");
    blocked.getChildFile ("keep.txt").create();
    EXPECT_FALSE (PresetFileWriter::write (preset, blocked));
    EXPECT_TRUE (blocked.isDirectory());
    // findFiles does not recurse and skips folders, so only source.xml and preset2.xml count. A
    // temporary file left by the failed write would make the count 3.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    // An invalid tree is refused before anything is created at the path.
    EXPECT_FALSE (PresetFileWriter::write (juce::ValueTree(), temp.file ("preset4.xml")));
    EXPECT_FALSE (temp.file ("preset4.xml").exists());
}
