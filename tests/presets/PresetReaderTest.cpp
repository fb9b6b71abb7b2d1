// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetTestSupport.h"
#include "engine/ParameterTable.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetReader.h"
#include "presets/PresetStates.h"
#include "presets/PresetXmlReader.h"

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>

using namespace presettest;

namespace
{
    // These corpus files are opened by name in the tests below; KAV_SOURCE_DIR comes from the
    // build.
    const juce::File corpusFolder (juce::String (KAV_SOURCE_DIR) + "/tests/presets/fuzz/corpus");

    // Parsing also fails the current test, printing the text, when PresetReader::read does not
    // succeed.
    juce::ValueTree parse (const juce::String& text)
    {
        juce::ValueTree tree;
        EXPECT_TRUE (PresetReader::read (text.toRawUTF8(), text.getNumBytesAsUTF8(), tree).wasOk()) << text;
        return tree;
    }

    /** The record sent for `id` when `values` go to an engine; a failure when there is none. */
    ParameterChange sentFor (const StoredParameterValues& values, int id)
    {
        // A fresh engine is used, so the records taken are only those this one send produced.
        Audio audio;
        PresetReader::send (audio, values, PresetReader::Onset::glide);

        for (const auto& r : takeSentRecords (audio))
            if (r.id == id)
                return r;

        // ADD_FAILURE lets the test go on. The caller then compares against a default-constructed
        // record, and the case loop still reaches the remaining cases.
        ADD_FAILURE() << "nothing was sent for id " << id;
        return {};
    }
}

//==============================================================================
TEST (PresetValues, TheEngineReceivesNoValueItsControlWouldRefuseAndTheDefaultForWordsAndGaps)
{
    // Each case sets one attribute in the default preset text, or removes it, and then reads the
    // values. It checks the record sent for one id, and whether that name is reported as having
    // fallen back to its default.
    struct Case
    {
        const char* name;
        const char* text;   // null: the file lacks the value
        // Numbered names are reached by offset from the first, as in oscLevel1 + 1 for oscLevel2.
        int id;
        // The value is converted to float, int or bool to match the record, so an expected 0.01f
        // compares as the float the engine gets.
        double expected;    // as the record's kind reads it
        bool named;         // among the values the reading says gave way to their defaults
    };

    // One third is the upper end of oscLevel1's range, so "1e14" is held to it.
    const float third = 1.0f / 3.0f;

    // Worked ends: filterQ "0.1" rises to 0.3f and "3e38" falls to 20. "-1e39" is beyond float yet
    // still held to -1. "3e38807907104492" overflows double and is named with the default 0.7f,
    // while "3e-38807907104492" reads as zero and is quietly held to 0.3f. For integer controls,
    // "99999999999" is held to 20000, but "1e9" and "2.5" are not whole-number spellings and get
    // the default.
    const Case cases[] = {
        // Numbers outside the control's range are held to its ends.
        { "masterLevel",           "1e30",        ParameterIds::masterLevel,           3.0,    false },
        { "masterLevel",           "-2",          ParameterIds::masterLevel,           0.0,    false },
        { "oscLevel1",             "1e14",        ParameterIds::oscLevel1,             third,  false },
        { "aSustain",              "2",           ParameterIds::aSustain,              1.0,    false },
        { "aAttack",               "0",           ParameterIds::aAttack,               0.01f,  false },
        { "fRelease",              "9",           ParameterIds::fRelease,              5.0,    false },
        { "filterQ",               "3e38",        ParameterIds::filterQ,               20.0,   false },
        { "filterQ",               "0.1",         ParameterIds::filterQ,               0.3f,   false },
        { "filterDepth",           "-1e39",       ParameterIds::filterDepth,           -1.0,   false },   // beyond any float
        { "arpeggiatorGate",       "1.5",         ParameterIds::arpeggiatorGate,       1.0,    false },
        { "filterCutoff",          "99999999999", ParameterIds::filterCutoff,          20000,  false },
        { "filterCutoff",          "5",           ParameterIds::filterCutoff,          20,     false },
        { "oscWaveshape1",         "9",           ParameterIds::oscWaveshape1,         3,      false },
        { "arpeggiatorBPM",        "-7",          ParameterIds::arpeggiatorBPM,        20,     false },
        { "arpeggiatorSwing",      "-500",        ParameterIds::arpeggiatorSwing,      -100,   false },
        // Negative swing is the engine's own and stored presets use it.
        { "arpeggiatorSwing",      "-20",         ParameterIds::arpeggiatorSwing,      -20,    false },
        // Numbers in range, in any spelling a number may have, pass unchanged.
        { "masterLevel",           " 0.5 ",       ParameterIds::masterLevel,           0.5,    false },
        { "fSustain",              "1e-1",        ParameterIds::fSustain,              0.1f,   false },
        { "detuneAmount2",         "+7",          ParameterIds::detuneAmount1 + 1,     7,      false },
        // Words, or numbers of another kind: the default is sent.
        { "masterLevel",           "loud",        ParameterIds::masterLevel,           1.0,    true },
        { "oscLevel2",             "0x10",        ParameterIds::oscLevel1 + 1,         1.0f / 6.0f, true },
        { "aRelease",              "nan",         ParameterIds::aRelease,              0.1f,   true },
        { "aDecay",                "-inf",        ParameterIds::aDecay,                0.1f,   true },
        { "filterQ",               "",            ParameterIds::filterQ,               0.7f,   true },
        { "filterQ",               "1.2.3",       ParameterIds::filterQ,               0.7f,   true },
        { "filterQ",               "3e38807907104492", ParameterIds::filterQ,          0.7f,   true },   // beyond any double
        { "filterQ",               "3e-38807907104492", ParameterIds::filterQ,         0.3f,   false },  // zero, held to the range
        { "arpeggiatorBPM",        "1e9",         ParameterIds::arpeggiatorBPM,        120,    true },
        { "filterCutoff",          "0x10",        ParameterIds::filterCutoff,          20000,  true },
        { "octaveShift1",          "2.5",         ParameterIds::octaveShift1,          0,      true },
        { "arpeggiatorResolution", "loud",        ParameterIds::arpeggiatorResolution, 8,      true },
        { "arpeggiatorState",      "maybe",       ParameterIds::arpeggiatorState,      0,      true },
        { "oscEnabled2",           "0x10",        ParameterIds::oscEnabled1 + 1,       1,      true },
        // A value the file lacks is a gap like a word: the default, not 0 (a missing
        // masterLevel played silence), and named.
        { "masterLevel",           nullptr,       ParameterIds::masterLevel,           1.0,    true },
        { "aSustain",              nullptr,       ParameterIds::aSustain,              1.0,    true },
        { "filterCutoff",          nullptr,       ParameterIds::filterCutoff,          20000,  true },
        { "arpeggiatorPattern",    nullptr,       ParameterIds::arpeggiatorPattern,    1,      true },
        { "oscEnabled3",           nullptr,       ParameterIds::oscEnabled1 + 2,       1,      true },
        // The words and numbers a bool may be.
        { "arpeggiatorState",      "Yes",         ParameterIds::arpeggiatorState,      1,      false },
        { "oscEnabled1",           "no",          ParameterIds::oscEnabled1,           0,      false },
        { "arpeggiatorLatchState", " 2",          ParameterIds::arpeggiatorLatchState, 1,      false },
    };

    for (const auto& c : cases)
    {
        // The trace shows the value in quotes, or "missing" when the attribute is absent.
        SCOPED_TRACE (juce::String (c.name) + (c.text != nullptr ? "=" + juce::String (c.text).quoted() : " missing"));

        // Only the named attribute differs from the default preset text; a null text leaves it
        // out.
        const auto reading = PresetReader::readValues (parse (testrig::defaultPresetTextWith ({ { c.name, c.text } })));
        const auto record = sentFor (reading.values, c.id);

        switch (record.kind)
        {
            case floatKind:   EXPECT_EQ (record.floatValue(), (float) c.expected); break;
            case integerKind: EXPECT_EQ (record.intValue(), (int) c.expected); break;
            // The remaining kind is bool, where any non-zero expected value means true.
            default:          EXPECT_EQ (record.boolValue(), c.expected != 0); break;
        }

        // An unnamed case must leave the reading whole; anything reported anyway is printed.
        if (! c.named)
        {
            EXPECT_TRUE (reading.isWhole()) << reading.defaulted.joinIntoString ("\n");
            continue;
        }

        // A named case yields exactly one entry. It starts with name= for a value given as text,
        // or "name (missing)" for an absent one.
        ASSERT_EQ (reading.defaulted.size(), 1) << reading.defaulted.joinIntoString ("\n");
        EXPECT_TRUE (reading.defaulted[0].startsWith (juce::String (c.name) + (c.text != nullptr ? "=" : " (missing)"))) << reading.defaulted[0];
    }
}

// The BOOLS group is renamed SWITCHES, one float is removed and one int is a word. Two unknown
// attributes sit among the floats.
TEST (PresetValues, EveryStoredNameIsReadFromItsGroupAndOthersAreLeftAlone)
{
    // A whole group missing is named once; names the table does not know, in any group
    // or beside the groups, are neither read nor named.
    const auto text = testrig::defaultPresetTextWith ({ { "aDecay", nullptr }, { "filterType", "LP" } })
                          .replace ("<BOOLS ", "<SWITCHES ")
                          .replace (" arpeggiatorGate=", " deviceSampleRate=\"0\" author=\"me\" arpeggiatorGate=");

    const auto reading = PresetReader::readValues (parse (text));

    // Entries come in this order: the missing value, the unreadable one, then the absent group.
    // The unknown names deviceSampleRate and author, and the SWITCHES group, are not reported.
    EXPECT_EQ (reading.defaulted, juce::StringArray ("aDecay (missing)", "filterType=\"LP\" (not a whole number)", "no BOOLS group"));

    // Every value still equals the default, so each gap and the whole lost group fall back to
    // defaults rather than to zero.
    const auto defaults = StoredParameterValues::defaults();
    EXPECT_EQ (reading.values.floats, defaults.floats);
    EXPECT_EQ (reading.values.ints, defaults.ints);
    EXPECT_EQ (reading.values.bools, defaults.bools);

    // No tree at all: every default, the three groups named.
    const auto nothing = PresetReader::readValues ({});
    // An empty tree reports the groups in the order FLOATS, INTS, BOOLS.
    EXPECT_EQ (nothing.defaulted, juce::StringArray ("no FLOATS group", "no INTS group", "no BOOLS group"));
    EXPECT_EQ (nothing.values.floats, defaults.floats);
}

// The reset request always comes first, and id 15 is never among the values sent. The settle
// request is added only when the onset is immediate.
TEST (PresetReader, SendsResetThenEveryValueAndSettlesThemOnlyForAnImmediateOnset)
{
    std::vector<int> values { ParameterIds::resetRequest };
    appendIdRange (values, 0, 14);
    appendIdRange (values, 16, 31);
    appendIdRange (values, 32, 45);

    for (const auto onset : { PresetReader::Onset::glide, PresetReader::Onset::immediate })
    {
        Audio audio;
        // The defaults are sent, so only the ids and their order are under test here.
        PresetReader::send (audio, StoredParameterValues::defaults(), onset);

        auto expected = values;
        if (onset == PresetReader::Onset::immediate)
            expected.push_back (ParameterIds::settleRequest);

        EXPECT_EQ (idsOf (takeSentRecords (audio)), expected);
    }
}

// Serialised, the built-in template must match the shipped zeroPreset.xml, and the default preset
// built from it must match the default text. From an invalid template, the default preset is
// invalid.
TEST (PresetReader, TheBuiltInTemplateIsTheShippedOneAndTheDefaultPresetIsLaidOutByIt)
{
    const juce::File shipped (juce::String (KAV_SOURCE_DIR) + "/resources/resourcesFolder/zeroPreset.xml");
    EXPECT_EQ (PresetFileWriter::toDocument (PresetReader::builtInTemplate()), shipped.loadFileAsString());
    EXPECT_EQ (PresetFileWriter::toDocument (PresetReader::defaultPreset (PresetReader::builtInTemplate())), defaultPresetText());
    EXPECT_FALSE (PresetReader::defaultPreset ({}).isValid());
}

//==============================================================================
TEST (PresetReader, ReadsTheSameTreeAsTheFrameworkFromWellFormedPresets)
{
    // The document covers the five named entities, hex and decimal character references, a
    // single-quoted value, an empty attribute and an empty element, all with CRLF lines.
    const juce::String withEntities = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                      "<P a=\"&amp;&lt;&gt;&quot;&apos;&#x41;&#66;\">\r\n"
                                      "  <FLOATS masterLevel=\"0.5\" b='single'/>\r\n  <INTS/>\r\n  <BOOLS x=\"\"/>\r\n</P>\r\n";

    juce::StringArray documents { defaultPresetText(), withEntities };

    for (auto* golden : { "arpeggio-random", "arpeggio-up", "fixed-highpass", "swept-bandpass", "swept-lowpass" })
        documents.add (juce::File (juce::String (KAV_SOURCE_DIR) + "/tools/golden/" + golden + ".xml").loadFileAsString());

    for (const auto& document : documents)
    {
        SCOPED_TRACE (document.substring (0, 120));
        ASSERT_TRUE (document.isNotEmpty());

        juce::ValueTree ours;
        // The reader must accept every well-formed document, and its tree must be equivalent to
        // what juce::parseXML and ValueTree::fromXml build.
        ASSERT_TRUE (PresetXmlReader::parse (document.toRawUTF8(), document.getNumBytesAsUTF8(), ours));

        const auto framework = juce::ValueTree::fromXml (*juce::parseXML (document));
        // Both trees are printed as XML on a mismatch, so the difference can be seen.
        EXPECT_TRUE (ours.isEquivalentTo (framework)) << ours.toXmlString() << framework.toXmlString();
    }
}

// Each corpus file is either refused with a message naming the reason and left with no tree, or,
// when the reason is empty, read into a valid tree.
TEST (PresetReader, HostileFilesAreRefusedAndNeverReachTheFrameworkReader)
{
    struct Case
    {
        const char* file;
        const char* reason;   // empty: read, as a harmless tree
    };

    // The closed deep file is refused for size. Its unclosed and attribute-laden forms are refused
    // for nesting depth.
    const Case cases[] = {
        { "deep-nesting-closed.xml",           "larger than 64 KiB" },
        { "deep-nesting-unclosed.xml",         "elements nested deeper than 32 levels" },
        { "deep-nesting-attributes.xml",       "elements nested deeper than 32 levels" },
        { "declaration-truncated-utf8.xml",    "bad XML" },
        { "declaration-lead-byte-at-end.xml",  "bad XML" },
        { "declaration-invalid-bytes.xml",     "bad XML" },
        { "declaration-unterminated.xml",      "bad XML" },
        { "declaration-utf16-bom.xml",         "bad XML" },
        { "entity-self-reference.xml",         "bad XML: recursive entity reference" },
        { "entity-element-in-text.xml",        "bad XML" },
        { "entity-ampersand-no-semicolon.xml", "bad XML" },
        { "entity-laughs.xml",                 "bad XML" },
        { "unterminated-cdata.xml",            "bad XML" },
        { "unterminated-comment.xml",          "bad XML" },
        { "unterminated-attribute.xml",        "bad XML" },
        { "unterminated-doctype.xml",          "bad XML" },
        { "empty.xml",                         "bad XML: no element found" },
        { "external-dtd-endless-device.xml",   "" },    // the named device is never opened
        { "text-and-children.xml",             "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::ValueTree tree;
        const auto read = PresetReader::read (corpusFolder.getChildFile (c.file), tree);

        if (juce::String (c.reason).isEmpty())
        {
            EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
            EXPECT_TRUE (tree.isValid());
        }
        else
        {
            // This is a prefix match, so "bad XML" also accepts messages carrying detail after a
            // colon.
            EXPECT_TRUE (read.getErrorMessage().startsWith ("not a preset file (" + juce::String (c.reason)))
                << read.getErrorMessage();
            // A refused file leaves the output tree invalid.
            EXPECT_FALSE (tree.isValid());
        }
    }
}

TEST (PresetReader, OnlyRegularFilesAreRead)
{
    TemporaryFolder temp;
    const auto pipe = temp.file ("pipe.xml");
    // mkfifo makes a named pipe; with no writer, opening it for reading would block.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const std::pair<juce::File, const char*> cases[] = {
        { pipe,                      "is not a regular file" },     // opening it would wait for a writer
        { juce::File ("/dev/zero"),  "is not a regular file" },     // reading it would never end
        { temp.folder,               "is a folder, not a preset file" },
        { temp.file ("missing.xml"), "no such file" },
    };

    for (const auto& [file, reason] : cases)
    {
        juce::ValueTree tree;
        // The message must match exactly, not just by prefix.
        EXPECT_EQ (PresetReader::read (file, tree).getErrorMessage(), juce::String (reason)) << file.getFullPathName();
        EXPECT_FALSE (tree.isValid());
    }
}

//==============================================================================
TEST (PresetReader, TheStoreLoadsHostileFilesAsTheDefaultLeavesThemAloneAndNamesEachOnce)
{
    TemporaryFolder temp;
    // A valid zeroPreset.xml sits in the folder and must not appear among the problems, since
    // their count equals the hostile presets plus the pipe.
    writeBytes (temp.file ("zeroPreset.xml"), defaultPresetText());

    const char* hostile[] = { "deep-nesting-closed.xml", "deep-nesting-unclosed.xml", "declaration-truncated-utf8.xml",
                              "entity-self-reference.xml", "unterminated-cdata.xml", "empty.xml" };

    juce::StringArray presetNames;

    for (int i = 0; i < (int) std::size (hostile); ++i)
    {
        presetNames.add ("preset" + juce::String (i + 1) + ".xml");
        ASSERT_TRUE (corpusFolder.getChildFile (hostile[i]).copyFileTo (temp.file (presetNames[i])));
    }

    // The pipe is named preset16 yet is expected last. Problems therefore follow preset numbers,
    // not string order, where "preset16" would come before "preset2".
    const auto pipe = temp.file ("preset16.xml");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    presetNames.add ("preset16.xml");

    Audio audio;
    // Building the store reads the folder, and the load problems are collected during that
    // reading.
    PresetStates store (audio, temp.folder);

    const auto problems = store.getLoadProblems();
    ASSERT_EQ (problems.size(), presetNames.size()) << problems.joinIntoString ("\n");

    for (int i = 0; i < presetNames.size(); ++i)
    {
        SCOPED_TRACE (presetNames[i]);
        // Each problem starts with the file's full path and ends with the same fallback note.
        EXPECT_TRUE (problems[i].startsWith (temp.file (presetNames[i]).getFullPathName() + ": ")) << problems[i];
        EXPECT_TRUE (problems[i].endsWith ("; the default preset takes its place")) << problems[i];

        if (i < (int) std::size (hostile))
        {
            // The store leaves each hostile file's bytes as they were.
            EXPECT_TRUE (temp.file (presetNames[i]).hasIdenticalContentTo (corpusFolder.getChildFile (hostile[i])));

            // Selecting the preset sends its values. Record 0 is the reset, so masterLevel sits at
            // index 1 plus its id, and 1.0 is its default.
            store.selectPreset (i);
            const auto records = takeSentRecords (audio);
            ASSERT_EQ (records.size(), 46u);
            EXPECT_EQ (records[1 + ParameterIds::masterLevel].floatValue(), 1.0f);
        }
    }

    // stat is used instead of opening the file, since opening a pipe would block. It confirms the
    // pipe is still a FIFO.
    struct stat info {};
    ASSERT_EQ (stat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the pipe is left as it was";
}
