// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetTestSupport.h"
#include "engine/ParameterTable.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetReader.h"
#include "presets/PresetStates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace presettest;

namespace
{
    // Counts of the attributes stored in the FLOATS, INTS and BOOLS children of a preset. Float
    // ids run 0 to 15 but only 15 are stored, ints fill 16 to 31, and bools use 32 to 45 of 32 to
    // 47, so a full selection sends 1 + 15 + 16 + 14 = 46 records.
    constexpr int storedFloats = 15;
    constexpr int storedInts = 16;
    constexpr int storedBools = 14;

    // Indexes start at 0 but file names start at 1, so index 4 names "preset5.xml".
    juce::String presetName (int index) { return "preset" + juce::String (index + 1) + ".xml"; }

    /** resetRequest, then the given float, int and bool ids. */
    std::vector<int> selectionIds (int lastFloat, int lastInt, int lastBool)
    {
        // The reset request comes first because every selection begins with it. The three ranges
        // then follow in float, int and bool order. selectionIds (14, 31, 45) gives the 46 ids
        // that the selection tests check against the record count.
        std::vector<int> ids { ParameterIds::resetRequest };
        appendIdRange (ids, 0, lastFloat);
        appendIdRange (ids, 16, lastInt);
        appendIdRange (ids, 32, lastBool);
        return ids;
    }

    // Scans every record and stops at the first one with a matching id.
    bool wasSent (const std::vector<ParameterChange>& records, int id)
    {
        for (const auto& r : records)
            if (r.id == id)
                return true;

        return false;
    }

    /** The record sent for `id`; a failure and an empty record when there is none. */
    ParameterChange sentRecord (const std::vector<ParameterChange>& records, int id)
    {
        for (const auto& r : records)
            if (r.id == id)
                return r;

        ADD_FAILURE() << "nothing was sent for id " << id;
        return {};
    }

    /** Lets the engine take changes as one audio block would, without a device. */
    void applyToEngine (Audio& audio, std::initializer_list<ParameterChange> changes)
    {
        // All changes are queued before the single update call, so the engine takes them in one
        // pass, as it would within one block.
        for (const auto& c : changes)
            audio.parameterQueue.push (c);

        audio.updateParamatersFromQueue();
    }

    // Each test gets a fresh temporary folder and engine, so files and queued records never carry
    // over between tests.
    class PresetStatesTest : public ::testing::Test
    {
    protected:
        // The template is written before any store is built, because stores create missing presets
        // from it. Tests that need a missing or different template delete or rewrite it after
        // this.
        void SetUp() override { writeBytes (templateFile(), defaultPresetText()); }

        juce::File templateFile() const { return temp.file ("zeroPreset.xml"); }
        juce::File presetFile (int index) const { return temp.file (presetName (index)); }

        /** The default preset text with one piece of text swapped, as a preset file. */
        void writeVariant (int index, const char* from, const char* to)
        {
            // The ASSERT_NE stops the test if `from` does not occur in the text. Without it, the
            // variant would silently equal the default and the check would prove nothing.
            const auto text = defaultPresetText().replace (from, to);
            ASSERT_NE (text, defaultPresetText()) << from;
            writeBytes (presetFile (index), text);
        }

        // Only files matching preset*.xml are counted, so the template zeroPreset.xml is left out.
        int numPresetFiles() const { return temp.folder.getNumberOfChildFiles (juce::File::findFiles, "preset*.xml"); }

        TemporaryFolder temp;
        Audio audio;
    };
}

//==============================================================================
TEST_F (PresetStatesTest, FirstStartCreatesSixteenDefaultFilesAndASecondStartCreatesNone)
{
    {
        // The braces end the first store before the files are counted, so the second start below
        // sees only what the first one left on disk.
        PresetStates store (audio, temp.folder);
    }

    // On a first start, the store creates preset1.xml to preset16.xml from the template.
    ASSERT_EQ (numPresetFiles(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (presetFile (i).loadFileAsString(), defaultPresetText()) << presetName (i);

    // A preset changed outside the program is read, not replaced.
    writeVariant (4, "filterCutoff=\"20000\"", "filterCutoff=\"555\"");
    // The changed text is kept so the second start can be shown to leave it byte for byte.
    const auto changed = presetFile (4).loadFileAsString();

    // The second store finds all 16 files and reads them rather than rewriting them.
    PresetStates store (audio, temp.folder);

    EXPECT_EQ (numPresetFiles(), 16);
    EXPECT_EQ (presetFile (4).loadFileAsString(), changed);

    // Index 4 reads preset5.xml, so filterCutoff arrives as the 555 written above, not the default
    // 20000.
    store.selectPreset (4);
    const auto records = takeSentRecords (audio);
    EXPECT_EQ (sentRecord (records, ParameterIds::filterCutoff).intValue(), 555);
}

TEST_F (PresetStatesTest, ShippedTemplateIsTheDefaultPresetWithTheParameterNamesInOrder)
{
    // KAV_SOURCE_DIR locates the template in the source tree, the file that is shipped, rather
    // than the copy the fixture writes.
    const juce::File shipped (juce::String (KAV_SOURCE_DIR) + "/resources/resourcesFolder/zeroPreset.xml");
    EXPECT_EQ (shipped.loadFileAsString(), defaultPresetText());

    const auto tree = readPresetTree (shipped);
    const auto floats = tree.getChildWithName ("FLOATS");
    const auto ints = tree.getChildWithName ("INTS");
    const auto bools = tree.getChildWithName ("BOOLS");

    // These are fatal assertions, so the loops below never ask for a property index the tree
    // lacks.
    ASSERT_EQ (floats.getNumProperties(), storedFloats);
    ASSERT_EQ (ints.getNumProperties(), storedInts);
    ASSERT_EQ (bools.getNumProperties(), storedBools);

    // The attribute order must match the parameter tables row by row. The default text is
    // therefore written in table order.
    for (int p = 0; p < storedFloats; ++p)
        EXPECT_EQ (floats.getPropertyName (p).toString(), floatParameterTable[p].name);

    for (int p = 0; p < storedInts; ++p)
        EXPECT_EQ (ints.getPropertyName (p).toString(), intParameterTable[p].name);

    for (int p = 0; p < storedBools; ++p)
        EXPECT_EQ (bools.getPropertyName (p).toString(), boolParameterTable[p].name);
}

//==============================================================================
TEST_F (PresetStatesTest, SelectingSendsResetThenEveryValueInTemplateOrder)
{
    // Index 0 is preset1.xml, which the fixture's first start fills with the default text.
    PresetStates store (audio, temp.folder);
    store.selectPreset (0);

    const auto records = takeSentRecords (audio);
    // 46 is one reset request plus the 15 + 16 + 14 stored values.
    ASSERT_EQ (records.size(), 46u);
    EXPECT_EQ (idsOf (records), selectionIds (14, 31, 45));

    for (const auto& r : records)
    {
        SCOPED_TRACE (r.id);

        // Ids decode by range: below 16 is a float with index id, 16 to 31 is an int with index id
        // - 16, and 32 to 47 is a bool with index id - 32. Every other id in this list is 45 or
        // lower, so the last branch can only see the reset request, which must be a bool holding
        // true.
        if (r.id < 16)
        {
            EXPECT_EQ (r.kind, floatKind);
            // Preset 1 holds the defaults, so each value sent must equal what the engine reports
            // for the same parameter.
            EXPECT_EQ (r.floatValue(), audio.getFloatParameterValue (r.id, true));
        }
        else if (r.id < 32)
        {
            EXPECT_EQ (r.kind, integerKind);
            EXPECT_EQ (r.intValue(), audio.getIntParameterValue (r.id - 16, true));
        }
        else if (r.id < 48)
        {
            EXPECT_EQ (r.kind, boolKind);
            EXPECT_EQ (r.boolValue(), audio.getBoolParameterValue (r.id - 32, true));
        }
        else
        {
            EXPECT_EQ (r.kind, boolKind);
            EXPECT_TRUE (r.boolValue());
        }
    }
}

TEST_F (PresetStatesTest, ValuesAreFoundByNameWhateverTheirOrderInTheFile)
{
    // Every attribute in reverse order, each with a value of its own inside its
    // control's range, so that it reaches the engine unchanged.
    auto valueOfFloat = [] (int p) { return (float) (32 + p) / 128.0f; };
    // Keeps each int inside its row's range. For example, a row with min 0 and max 3 at p = 10
    // gives 0 + 10 % 4 = 2.
    auto valueOfInt = [] (int p)
    {
        const auto& row = intParameterTable[p];
        return row.minValue + p % (row.maxValue - row.minValue + 1);
    };
    // Odd positions are true, so both bool values appear and a value shifted by one place would be
    // caught.
    auto valueOfBool = [] (int p) { return p % 2 == 1; };

    juce::XmlElement root ("KAV_PRESET");
    auto* floats = root.createNewChildElement ("FLOATS");
    auto* ints = root.createNewChildElement ("INTS");
    auto* bools = root.createNewChildElement ("BOOLS");

    // Each loop runs backwards, so the file lists every group's last parameter first.
    for (int p = storedFloats - 1; p >= 0; --p)
        floats->setAttribute (floatParameterTable[p].name, PresetFileWriter::formatFloat (valueOfFloat (p)));
    for (int p = storedInts - 1; p >= 0; --p)
        ints->setAttribute (intParameterTable[p].name, valueOfInt (p));
    for (int p = storedBools - 1; p >= 0; --p)
        bools->setAttribute (boolParameterTable[p].name, valueOfBool (p) ? "1" : "0");

    // ASSERT_TRUE stops the test if the file could not be written, since there would then be
    // nothing to select.
    ASSERT_TRUE (root.writeTo (presetFile (2)));

    PresetStates store (audio, temp.folder);
    store.selectPreset (2);
    const auto records = takeSentRecords (audio);

    // Despite the reversed file, the ids arrive in table order, because values are looked up by
    // name.
    ASSERT_EQ (idsOf (records), selectionIds (14, 31, 45));

    // Record 0 is the reset request, so float p sits at 1 + p, int p at 1 + 15 + p and bool p at 1
    // + 31 + p. For example, the first int is record 16.
    for (int p = 0; p < storedFloats; ++p)
        EXPECT_EQ (records[(size_t) (1 + p)].floatValue(), valueOfFloat (p)) << p;
    for (int p = 0; p < storedInts; ++p)
        EXPECT_EQ (records[(size_t) (1 + storedFloats + p)].intValue(), valueOfInt (p)) << p;
    for (int p = 0; p < storedBools; ++p)
        EXPECT_EQ (records[(size_t) (1 + storedFloats + storedInts + p)].boolValue(), valueOfBool (p)) << p;
}

TEST_F (PresetStatesTest, IncompleteOrOverlongOrBrokenValuesInAFile)
{
    // lastFloatSent is the last float id the selection must send. checkedId and expectedFloat name
    // the one record whose value the case pins down.
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        int lastFloatSent;
        int checkedId;
        float expectedFloat;
    };

    // Every case expects float ids up to 14. This holds whether the float group has one attribute
    // too few or one too many.
    const Case cases[] = {
        // One float fewer: its default is sent, and every later float still is.
        { "lacks aDecay", " aDecay=\"0.10000000149011611938\"", "", 14, ParameterIds::aDecay, 0.1f },
        // One float more: the extra position has no name and, as id 15 is the device rate, must not be sent.
        { "extra float", " arpeggiatorGate=\"0.5\"", " arpeggiatorGate=\"0.5\" deviceSampleRate=\"0\"",
          14, ParameterIds::arpeggiatorGate, 0.5f },
        // Not a finite number: the parameter gets its default instead.
        { "nan", "filterQ=\"0.69999998807907104492\"", "filterQ=\"nan\"", 14, ParameterIds::filterQ, 0.7f },
        { "inf", "aAttack=\"0.10000000149011611938\"", "aAttack=\"-inf\"", 14, ParameterIds::aAttack, 0.1f },
    };

    // Case i is written to preset file i + 1, and its index is reused below to select it.
    for (int i = 0; i < (int) std::size (cases); ++i)
        writeVariant (i, cases[i].from, cases[i].to);

    // The store is built after every variant is on disk, because it reads the files when it is
    // constructed.
    PresetStates store (audio, temp.folder);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);

        store.selectPreset (i);
        const auto records = takeSentRecords (audio);

        EXPECT_EQ (idsOf (records), selectionIds (c.lastFloatSent, 31, 45));
        EXPECT_EQ (sentRecord (records, c.checkedId).floatValue(), c.expectedFloat);
        // No case may send the device rate. That includes the one whose file names it.
        EXPECT_FALSE (wasSent (records, ParameterIds::deviceSampleRate));
    }
}

TEST_F (PresetStatesTest, TheStaticStepsApplyAFileExactlyAsSelectionDoes)
{
    // 3.5 differs from the default 0.7, so the comparison below also covers a value taken from the
    // file.
    writeVariant (6, "filterQ=\"0.69999998807907104492\"", "filterQ=\"3.5\"");
    PresetStates store (audio, temp.folder);
    store.selectPreset (6);
    const auto fromStore = takeSentRecords (audio);

    Audio otherEngine;
    // These are the three static steps: parse the file, take the values it yields, and send them
    // with the glide onset. The store's selection must produce the same records.
    PresetReader::send (otherEngine, PresetReader::readValues (readPresetTree (presetFile (6))).values, PresetReader::Onset::glide);
    const auto fromFile = takeSentRecords (otherEngine);

    ASSERT_EQ (fromFile.size(), fromStore.size());

    // Comparing raw bytes checks each field, kind as well as value, in one go.
    for (size_t i = 0; i < fromFile.size(); ++i)
        EXPECT_EQ (std::memcmp (&fromFile[i], &fromStore[i], sizeof (ParameterChange)), 0) << "record " << i;
}

TEST_F (PresetStatesTest, ReadingAPresetFileGivesNoTreeForMissingOrBrokenFiles)
{
    // Each text here either has no root element or is not a complete document, so none can give a
    // tree.
    const std::pair<const char*, const char*> broken[] = {
        { "empty.xml", "" },
        { "text.xml", "just some words" },
        { "unclosed.xml", "<KAV_PRESET><FLOATS masterLevel=\"1\">" },
        { "declaration.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" },
    };

    for (const auto& [name, text] : broken)
    {
        writeBytes (temp.file (name), text);
        EXPECT_FALSE (readPresetTree (temp.file (name)).isValid()) << name;
    }

    // A missing file and a folder passed as a file both give an invalid tree as well.
    EXPECT_FALSE (readPresetTree (temp.file ("missing.xml")).isValid());
    EXPECT_FALSE (readPresetTree (temp.folder).isValid());
}

//==============================================================================
TEST_F (PresetStatesTest, OverwriteStoresTheEngineValuesAndSendsNothing)
{
    PresetStates store (audio, temp.folder);
    store.selectPreset (1);
    // The selection's records are drained, so the queue check after the overwrite sees only what
    // the overwrite itself sends.
    takeSentRecords (audio);

    // Parameters that take their target in one step, so the snapshot holds exactly these.
    applyToEngine (audio, {
        ParameterChange::forFloat (ParameterIds::filterDepth, -0.3f),
        ParameterChange::forInt (ParameterIds::detuneAmount1 + 1, -120),
        ParameterChange::forInt (ParameterIds::oscWaveshape1 + 2, 3),
        ParameterChange::forInt (ParameterIds::filterType, 2),
        ParameterChange::forInt (ParameterIds::arpeggiatorResolution, 16),
        ParameterChange::forBool (ParameterIds::oscEnabled1 + 1, false),
        ParameterChange::forBool (ParameterIds::beatActive1 + 2, false),
        ParameterChange::forBool (ParameterIds::arpeggiatorState, true) });

    // The overwrite takes the engine's present values and writes them to preset4.xml.
    EXPECT_TRUE (store.overwritePreset (3));

    // Saving never queues changes for the engine.
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    EXPECT_EQ (PresetFileWriter::toDocument (store.getCurrentPreset()), defaultPresetText())
        << "the current preset stays preset 2, which holds the defaults";

    // The ids in each group are consecutive, as this expected text shows. detuneAmount1 + 1 lands
    // in detuneAmount2 as -120, oscWaveshape1 + 2 in oscWaveshape3 as 3, and beatActive1 + 2 in
    // beatActive3 as 0. Floats are written with 20 decimal places, so -0.3f appears as
    // -0.30000001192092895508.
    EXPECT_EQ (presetFile (3).loadFileAsString(), crlfLines ({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<KAV_PRESET>",
        "  <FLOATS masterLevel=\"1\" oscLevel1=\"0.16666667163372039795\" oscLevel2=\"0.16666667163372039795\"",
        "          oscLevel3=\"0.16666667163372039795\" aAttack=\"0.10000000149011611938\"",
        "          aDecay=\"0.10000000149011611938\" aSustain=\"1\" aRelease=\"0.10000000149011611938\"",
        "          fAttack=\"0.30000001192092895508\" fDecay=\"0.30000001192092895508\"",
        "          fSustain=\"1\" fRelease=\"0.10000000149011611938\" filterQ=\"0.69999998807907104492\"",
        "          filterDepth=\"-0.30000001192092895508\" arpeggiatorGate=\"0.5\"/>",
        "  <INTS octaveShift1=\"0\" octaveShift2=\"0\" octaveShift3=\"0\" detuneAmount1=\"0\"",
        "        detuneAmount2=\"-120\" detuneAmount3=\"0\" oscWaveshape1=\"0\" oscWaveshape2=\"0\"",
        "        oscWaveshape3=\"3\" filterType=\"2\" arpeggiatorPattern=\"1\" filterCutoff=\"20000\"",
        "        arpeggiatorBPM=\"120\" arpeggiatorResolution=\"16\" arpeggiatorSwing=\"0\"",
        "        arpeggiatorVelocity=\"127\"/>",
        "  <BOOLS oscEnabled1=\"1\" oscEnabled2=\"0\" oscEnabled3=\"1\" beatActive1=\"1\"",
        "         beatActive2=\"1\" beatActive3=\"0\" beatActive4=\"1\" beatActive5=\"1\"",
        "         beatActive6=\"1\" beatActive7=\"1\" beatActive8=\"1\" arpeggiatorState=\"1\"",
        "         arpeggiatorLatchState=\"0\" arpeggiatorVelocityState=\"1\"/>",
        "</KAV_PRESET>" }));

    // Selecting it gives the engine back the values it had.
    store.selectPreset (3);
    const auto records = takeSentRecords (audio);
    // Reading the saved file back still gives the full 46 records.
    ASSERT_EQ (records.size(), 46u);
    EXPECT_EQ (sentRecord (records, ParameterIds::filterDepth).floatValue(), -0.3f);
    EXPECT_EQ (sentRecord (records, ParameterIds::detuneAmount1 + 1).intValue(), -120);
    EXPECT_EQ (sentRecord (records, ParameterIds::arpeggiatorState).boolValue(), true);
    EXPECT_EQ (sentRecord (records, ParameterIds::beatActive1 + 2).boolValue(), false);

    // and a later start reads the same values from the file.
    PresetStates restarted (audio, temp.folder);
    // A second store built on the same folder reads preset4.xml from disk rather than from the
    // first store's memory.
    restarted.selectPreset (3);
    const auto reread = takeSentRecords (audio);
    ASSERT_EQ (reread.size(), records.size());
    // The records must match byte for byte, which shows that the file alone fixes every value.
    for (size_t i = 0; i < reread.size(); ++i)
        EXPECT_EQ (std::memcmp (&reread[i], &records[i], sizeof (ParameterChange)), 0) << "record " << i;
}

TEST_F (PresetStatesTest, AWrittenPresetSelectedAgainSendsWhatTheControlsWereSetTo)
{
    // Smoothed parameters caught mid-glide: the engine has read some of them a few
    // times, the velocity amount (read only at arpeggiator steps) never. The file must
    // hold what the user set, not how far each glide had got.
    const ParameterChange set[] = {
        ParameterChange::forFloat (ParameterIds::masterLevel, 0.25f),
        ParameterChange::forFloat (ParameterIds::filterQ, 4.5f),
        ParameterChange::forFloat (ParameterIds::arpeggiatorGate, 0.8f),
        ParameterChange::forInt (ParameterIds::filterCutoff, 1234),
        ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 130),
        ParameterChange::forInt (ParameterIds::arpeggiatorSwing, 37),
        ParameterChange::forInt (ParameterIds::arpeggiatorVelocity, 100),
    };

    PresetStates store (audio, temp.folder);

    // All seven changes are queued, then taken in one update.
    for (const auto& change : set)
        audio.parameterQueue.push (change);
    audio.updateParamatersFromQueue();

    // Reading the smoothed values three times moves each glide partway. The velocity amount is
    // left unread on purpose.
    for (int read = 0; read < 3; ++read)
    {
        audio.masterLevel->currentValue();
        audio.filterQ->currentValue();
        audio.filterCutoff->currentValue();
        audio.arpeggiatorBPM->currentValue();
    }

    // The overwrite must store each control's target, not the partly glided value the engine holds
    // at this moment.
    ASSERT_TRUE (store.overwritePreset (5));
    store.selectPreset (5);
    const auto records = takeSentRecords (audio);

    for (const auto& change : set)
    {
        const auto sent = sentRecord (records, change.id);
        // Byte equality checks both the kind and the value of each record.
        EXPECT_EQ (std::memcmp (&sent, &change, sizeof (ParameterChange)), 0) << "id " << change.id;
    }
}

TEST_F (PresetStatesTest, OverwriteKeepsExtraTextAndAddsAChildTheFileLacked)
{
    // The file has only a FLOATS child, with a value written as "0.50" and an attribute no
    // parameter uses.
    writeBytes (presetFile (0), crlfLines ({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<KAV_PRESET>",
        "  <FLOATS masterLevel=\"0.50\" author=\"me\"/>",
        "</KAV_PRESET>" }));

    PresetStates store (audio, temp.folder);
    // This overwrite runs without a selection first, so the engine still holds its defaults.
    ASSERT_TRUE (store.overwritePreset (0));

    const auto written = readPresetTree (presetFile (0));
    // An attribute the table does not know survives the overwrite unchanged.
    EXPECT_EQ (written.getChildWithName ("FLOATS")["author"].toString(), "me");
    // The stored value is rewritten from the engine's default, so "0.50" becomes "1".
    EXPECT_EQ (written.getChildWithName ("FLOATS")["masterLevel"].toString(), "1");
    // The INTS and BOOLS children the file lacked are added with every stored parameter.
    EXPECT_EQ (written.getChildWithName ("INTS").getNumProperties(), storedInts);
    EXPECT_EQ (written.getChildWithName ("BOOLS").getNumProperties(), storedBools);
}

TEST_F (PresetStatesTest, InitWritesTheDefaultPresetAndMakesItCurrent)
{
    writeVariant (0, "filterCutoff=\"20000\"", "filterCutoff=\"300\"");
    writeVariant (5, "filterCutoff=\"20000\"", "filterCutoff=\"400\"");
    PresetStates store (audio, temp.folder);
    // Preset 1 with cutoff 300 becomes current here, so the check below shows that init replaced
    // it.
    store.selectPreset (0);
    takeSentRecords (audio);

    // Init writes the default text to preset6.xml, overwriting its cutoff of 400.
    EXPECT_TRUE (store.initPreset (5));

    EXPECT_EQ (presetFile (5).loadFileAsString(), defaultPresetText());
    // Like an overwrite, init sends nothing to the engine.
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    // The current preset is now the default one, not the selected preset 1 with its cutoff of 300.
    EXPECT_EQ (PresetFileWriter::toDocument (store.getCurrentPreset()), defaultPresetText());
}

TEST_F (PresetStatesTest, CopiesOfTheCurrentPresetAreIndependent)
{
    PresetStates store (audio, temp.folder);
    // A store fresh from construction has no current preset until something is selected.
    EXPECT_FALSE (store.getCurrentPreset().isValid()) << "nothing is current before a selection";

    store.selectPreset (7);
    auto first = store.getCurrentPreset();
    auto second = store.getCurrentPreset();

    // Changing one copy in both ways, a property and a removed child, checks that neither kind of
    // change reaches the others.
    first.getChildWithName ("INTS").setProperty ("filterCutoff", 50, nullptr);
    first.removeChild (first.getChildWithName ("BOOLS"), nullptr);

    // The second copy keeps the default 20000 and its BOOLS child.
    EXPECT_EQ ((int) second.getChildWithName ("INTS")["filterCutoff"], 20000);
    EXPECT_TRUE (second.getChildWithName ("BOOLS").isValid());
    // A fresh copy from the store is unchanged too, so the store's own tree was never shared.
    EXPECT_EQ ((int) store.getCurrentPreset().getChildWithName ("INTS")["filterCutoff"], 20000);

    takeSentRecords (audio);
    // Selecting the same preset again still sends all 46 records.
    store.selectPreset (7);
    EXPECT_EQ (takeSentRecords (audio).size(), 46u);
}

//==============================================================================
TEST_F (PresetStatesTest, WithoutTemplateNothingIsCreatedAndAWriteLeavesAnEmptyFile)
{
    // With no template, the store has no source for values or for file content.
    templateFile().deleteFile();
    PresetStates store (audio, temp.folder);

    EXPECT_EQ (numPresetFiles(), 0);
    // The problem is reported once, naming the template's full path.
    EXPECT_EQ (store.getLoadProblems(),
               juce::StringArray (templateFile().getFullPathName() + ": no such file, so no preset can be loaded or saved"));

    store.selectPreset (0);
    // Even with nothing to load, a selection still sends the reset request, and only that.
    EXPECT_EQ (idsOf (takeSentRecords (audio)), std::vector<int> { ParameterIds::resetRequest });
    EXPECT_FALSE (store.getCurrentPreset().isValid());

    // The save fails, and the error names the preset's own path.
    EXPECT_FALSE (store.overwritePreset (2)) << "nothing was saved";
    EXPECT_TRUE (store.getLastSaveError().startsWith (presetFile (2).getFullPathName() + ": not saved")) << store.getLastSaveError();
    // The failed write still leaves preset3.xml behind, empty.
    EXPECT_TRUE (presetFile (2).existsAsFile());
    EXPECT_EQ (presetFile (2).getSize(), 0);

    EXPECT_FALSE (store.initPreset (4));
    EXPECT_EQ (presetFile (4).getSize(), 0);
    // The only preset files are the two empty ones the failed overwrite and init left.
    EXPECT_EQ (numPresetFiles(), 2);
}

TEST_F (PresetStatesTest, TheFolderIsCreatedWhenMissing)
{
    // Three folder levels, none of which exist yet.
    const auto nested = temp.folder.getChildFile ("a/b/resourcesFolder");
    PresetStates store (audio, nested);

    EXPECT_TRUE (nested.isDirectory());
    // The folders are made, but with no template in the new folder, no presets are created.
    EXPECT_EQ (nested.getNumberOfChildFiles (juce::File::findFiles), 0) << "no template, so no presets";
}

TEST_F (PresetStatesTest, ABrokenFileLoadsAsTheDefaultAndStaysUntouchedUntilWritten)
{
    // Each broken text is one readPresetTree rejects: not XML, empty, and a declaration only.
    const std::pair<int, const char*> broken[] = {
        { 1, "this is not xml <<<" },
        { 2, "" },
        { 3, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" },
    };

    for (const auto& [index, text] : broken)
        writeBytes (presetFile (index), text);

    PresetStates store (audio, temp.folder);

    // A broken file does not stop the start. The files after it are still created.
    EXPECT_EQ (numPresetFiles(), 16) << "the presets after a broken one are still loaded or created";
    EXPECT_EQ (store.getLoadProblems().size(), (int) std::size (broken)) << "each named once";
    // preset16.xml, created after the broken ones, holds the default text.
    EXPECT_EQ (presetFile (15).loadFileAsString(), defaultPresetText());

    for (const auto& [index, text] : broken)
    {
        SCOPED_TRACE (index);
        // Loading never rewrites a broken file. Its text stays exactly as it was.
        EXPECT_EQ (presetFile (index).loadFileAsString(), juce::String (text));

        store.selectPreset (index);
        const auto records = takeSentRecords (audio);
        // A broken preset selects as the full default: all 46 ids and a cutoff of 20000.
        EXPECT_EQ (idsOf (records), selectionIds (14, 31, 45));
        EXPECT_EQ (sentRecord (records, ParameterIds::filterCutoff).intValue(), 20000);
    }

    // The engine holds defaults, so overwriting the broken preset2.xml writes the default text.
    EXPECT_TRUE (store.overwritePreset (1));
    EXPECT_EQ (presetFile (1).loadFileAsString(), defaultPresetText());
    EXPECT_TRUE (store.initPreset (2));
    EXPECT_EQ (presetFile (2).loadFileAsString(), defaultPresetText());
}

TEST_F (PresetStatesTest, ValuesMissingOrNotNumbersAreNamedOnceWithTheirFile)
{
    using testrig::defaultPresetTextWith;

    // Each value here is rejected for its kind: a word for a float, a decimal for an int, and a
    // word a switch does not take.
    writeBytes (presetFile (0), defaultPresetTextWith ({ { "masterLevel", "loud" }, { "filterType", "1.0" }, { "oscEnabled1", "on" } }));
    // Numbers out of range and the words a switch takes are read; a name the table
    // lacks is never sent, so its text does not matter.
    writeBytes (presetFile (1), defaultPresetTextWith ({ { "masterLevel", " 7 " }, { "detuneAmount1", "-999" }, { "beatActive1", "Yes" } })
                                    .replace ("<INTS ", "<INTS volume=\"loud\" "));
    // The XML entity &#10; decodes to a newline inside the attribute value.
    writeBytes (presetFile (2), defaultPresetTextWith ({ { "filterQ", "nan" },
                                                         { "arpeggiatorGate", "0.5 is the gate,&#10;half of every step of the pattern" } }));
    // A value left out counts as one that is no number.
    writeBytes (presetFile (3), defaultPresetTextWith ({ { "masterLevel", nullptr }, { "arpeggiatorBPM", "fast" } }));

    PresetStates store (audio, temp.folder);

    const auto prefix = ": defaults played for ";
    // preset2.xml, index 1, is not listed, so its values all counted as read. The long value is
    // cut after 40 characters: 16 for "0.5 is the gate,", 1 for the newline shown as \n, and 23
    // for "half of every step of t". That leaves 10 more characters, "he pattern".
    EXPECT_EQ (store.getLoadProblems(),
               juce::StringArray (presetFile (0).getFullPathName() + prefix
                                      + "masterLevel=\"loud\" (not a number), filterType=\"1.0\" (not a whole number), "
                                        "oscEnabled1=\"on\" (neither a whole number nor true or false)",
                                  presetFile (2).getFullPathName() + prefix
                                      + "filterQ=\"nan\" (not a number), arpeggiatorGate=\"0.5 is the gate,\\nhalf of every step of t\"... (10 more characters) (not a number)",
                                  presetFile (3).getFullPathName() + prefix
                                      + "masterLevel (missing), arpeggiatorBPM=\"fast\" (not a whole number)"));
    EXPECT_TRUE (store.hasDefaultedValues());
    // Every file was parsed, so none counts as unread. Only some of their values were defaulted.
    EXPECT_FALSE (store.hasUnreadFiles());

    // What is named is what the engine is sent its default for.
    store.selectPreset (0);
    auto records = takeSentRecords (audio);
    // Each rejected value is sent as its default: masterLevel 1, filterType 0 and oscEnabled1
    // true.
    EXPECT_EQ (sentRecord (records, ParameterIds::masterLevel).floatValue(), 1.0f);
    EXPECT_EQ (sentRecord (records, ParameterIds::filterType).intValue(), 0);
    EXPECT_TRUE (sentRecord (records, ParameterIds::oscEnabled1).boolValue());

    store.selectPreset (3);
    records = takeSentRecords (audio);
    EXPECT_EQ (idsOf (records), selectionIds (14, 31, 45));
    // A missing level is sent as its default of 1, not as 0.
    EXPECT_EQ (sentRecord (records, ParameterIds::masterLevel).floatValue(), 1.0f) << "not silence";
    EXPECT_EQ (sentRecord (records, ParameterIds::arpeggiatorBPM).intValue(), 120);
}

TEST_F (PresetStatesTest, AFailedSaveIsReportedAndThePresetInMemoryKeepsItsValues)
{
    presetFile (8).getChildFile ("keep.txt").create();   // a folder in the way, which a save cannot replace
    // The store starts with preset9.xml occupied by a folder and reports that as a load problem.
    PresetStates store (audio, temp.folder);

    // The engine's filterType is 1 before the failed overwrite below.
    applyToEngine (audio, { ParameterChange::forInt (ParameterIds::filterType, 1) });

    EXPECT_FALSE (store.overwritePreset (8));
    EXPECT_EQ (store.getLastSaveError(), presetFile (8).getFullPathName() + ": is a folder");
    // The save on its own fails for the same reason.
    EXPECT_FALSE (store.savePresetToFile (8));
    // The failed saves leave the folder in place.
    EXPECT_TRUE (presetFile (8).isDirectory());

    store.selectPreset (8);
    // Selecting preset 9 sends filterType 1. The overwrite updated the preset in memory even
    // though the file could not be written.
    EXPECT_EQ (sentRecord (takeSentRecords (audio), ParameterIds::filterType).intValue(), 1);

    // Init writes to the same blocked path, so it fails as well.
    EXPECT_FALSE (store.initPreset (8));
    EXPECT_TRUE (store.overwritePreset (9)) << "other presets still save";
    EXPECT_EQ (store.getLastSaveError(), "") << "a save that worked clears the error";
    // The load problem from the start is still listed after the saves.
    EXPECT_EQ (store.getLoadProblems(), juce::StringArray (presetFile (8).getFullPathName()
                                                           + ": is a folder, not a preset file; the default preset takes its place"));
}

TEST_F (PresetStatesTest, AnIndexOutsideTheBankDoesNothing)
{
    PresetStates store (audio, temp.folder);

    // Indexes below 0 and at or above 16 lie outside the bank.
    for (int index : { -1, 16, 1000 })
    {
        SCOPED_TRACE (index);
        store.selectPreset (index);
        // An index out of range queues nothing, not even the reset request.
        EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
        EXPECT_FALSE (store.overwritePreset (index));
        EXPECT_FALSE (store.initPreset (index));
        EXPECT_FALSE (store.savePresetToFile (index));
        // No current preset is set by an index out of range.
        EXPECT_FALSE (store.getCurrentPreset().isValid());
    }

    // No call with an index out of range created a file.
    EXPECT_EQ (numPresetFiles(), 16);
}

//==============================================================================
TEST_F (PresetStatesTest, ATemplateLackingNamesStillMakesWholePresetsAndIsNamed)
{
    // Names come from the parameter table, not from places in the template: the ones it
    // lacks get their defaults, and no later value moves to another parameter.
    writeBytes (templateFile(), testrig::defaultPresetTextWith ({ { "masterLevel", nullptr }, { "arpeggiatorVelocityState", nullptr } }));
    // The template lacks two names, but the store still creates the 16 presets.
    PresetStates store (audio, temp.folder);

    // The created preset still equals the full default text, so missing names are written with
    // their table defaults.
    EXPECT_EQ (presetFile (0).loadFileAsString(), defaultPresetText());
    EXPECT_EQ (store.getLoadProblems(),
               juce::StringArray (templateFile().getFullPathName()
                                  + ": defaults played for masterLevel (missing), arpeggiatorVelocityState (missing)"));
    EXPECT_TRUE (store.hasDefaultedValues());
    EXPECT_FALSE (store.hasUnreadFiles());

    // Turning this switch off shows that a name the template lacked is still saved.
    applyToEngine (audio, { ParameterChange::forBool (ParameterIds::arpeggiatorVelocityState, false) });
    EXPECT_TRUE (store.overwritePreset (1));
    EXPECT_TRUE (presetFile (1).loadFileAsString().contains ("arpeggiatorVelocityState=\"0\""));

    store.selectPreset (0);
    const auto records = takeSentRecords (audio);
    EXPECT_EQ (idsOf (records), selectionIds (14, 31, 45));
    EXPECT_EQ (sentRecord (records, ParameterIds::masterLevel).floatValue(), 1.0f);
    // oscLevel1 follows masterLevel, the missing name, yet keeps its own 1/6, so no value moved up
    // a place.
    EXPECT_EQ (sentRecord (records, ParameterIds::oscLevel1).floatValue(), 1.0f / 6.0f);
}

TEST_F (PresetStatesTest, TemplateNamesBeyondTheStoredParametersAreLeftOut)
{
    // The extra names follow the last stored float and the last stored bool. deviceSampleRate and
    // stopPending are engine ids that must never be stored.
    writeBytes (templateFile(), defaultPresetText()
                    .replace (" arpeggiatorGate=\"0.5\"", " arpeggiatorGate=\"0.5\" deviceSampleRate=\"0\" spare=\"0\"")
                    .replace (" arpeggiatorVelocityState=\"1\"", " arpeggiatorVelocityState=\"1\" stopPending=\"1\""));
    PresetStates store (audio, temp.folder);

    // The created presets hold only the stored parameters, so the extra names are dropped.
    EXPECT_EQ (presetFile (0).loadFileAsString(), defaultPresetText());
    // Extra names in the template are not reported as problems.
    EXPECT_TRUE (store.getLoadProblems().isEmpty()) << store.getLoadProblems().joinIntoString ("\n");

    store.selectPreset (0);
    EXPECT_EQ (idsOf (takeSentRecords (audio)), selectionIds (14, 31, 45));
}

//==============================================================================
namespace
{
    /** A symbolic link at `link` holding exactly `pointsTo`, relative or not. */
    void makeLink (const juce::File& link, const juce::String& pointsTo)
    {
        // symlink stores `pointsTo` as given. A relative target resolves against the link's own
        // folder.
        ASSERT_EQ (::symlink (pointsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    /** What the link holds; empty when `link` is no link. */
    juce::String linkText (const juce::File& link)
    {
        char text[4096] {};
        // readlink does not add a terminating zero and returns -1 for something that is no link.
        // The zeroed buffer, one byte spare, and the length check cover both cases.
        const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
        return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
    }
}

TEST_F (PresetStatesTest, OnlyTemporaryFilesLeftByKilledSavesAreRemovedAtStart)
{
    // A stale name is one the start must remove. Every other name must still be there afterwards.
    struct Case { juce::String name; bool stale; };
    // From these cases, a removable name is preset, a number from 1 to 16 without leading zeros,
    // _temp, then one to eight lower-case hex digits and .xml.
    const Case cases[] = {
        { "preset3_temp1f2e3d4c.xml", true },
        { "preset16_tempffffffff.xml", true },
        { "preset1_temp0.xml", true },
        { PresetFileWriter::temporaryFileFor (presetFile (4)).getFileName(), true },   // the name a save takes
        { "preset17_temp1f2e3d4c.xml", false },   // no such preset
        { "preset03_temp1f2e.xml", false },
        { "preset3_temp.xml", false },
        { "preset3_temp1F2E.xml", false },        // saves write the digits in lower case
        { "preset3_temp123456789.xml", false },   // more digits than a save writes
        { "preset3_temp1f2e_2.xml", false },
        { "preset3_temp1f2e.xml.bak", false },
        { "mypreset3_temp1f2e.xml", false },
        { "zeroPreset_temp1f2e.xml", false },     // the template is never written
    };

    // Every file gets the same cut-off XML, as a save that was killed partway would leave.
    for (const auto& c : cases)
        writeBytes (temp.file (c.name), "<KAV_PRESET><FLOATS masterLevel=");

    // Named alike, but not a regular file: a folder, and a link whose target stays too.
    temp.file ("preset5_temp5.xml").getChildFile ("keep").create();
    writeBytes (temp.file ("elsewhere.txt"), "someone's text");
    // The link is relative, so it points at elsewhere.txt in the same folder.
    makeLink (temp.file ("preset6_temp6.xml"), "elsewhere.txt");

    // A save still under way in another copy of the program holds its file locked.
    const auto underWay = temp.file ("preset7_temp7.xml");
    writeBytes (underWay, "<KAV_PRESET>");
    // flock takes an exclusive lock on a read-only descriptor too, so this stands in for another
    // process's save.
    const int lockHolder = ::open (underWay.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (::flock (lockHolder, LOCK_EX), 0);

    // The start runs while the lock is held. Closing after it releases the lock only once the
    // cleanup is done.
    PresetStates store (audio, temp.folder);
    ::close (lockHolder);

    for (const auto& c : cases)
        EXPECT_NE (temp.file (c.name).existsAsFile(), c.stale) << c.name;

    EXPECT_TRUE (temp.file ("preset5_temp5.xml").isDirectory());
    // The link itself stays, and its target keeps its text.
    EXPECT_EQ (linkText (temp.file ("preset6_temp6.xml")), "elsewhere.txt");
    EXPECT_EQ (temp.file ("elsewhere.txt").loadFileAsString(), "someone's text");
    EXPECT_TRUE (underWay.existsAsFile());
    // Removing leftovers is not reported as a load problem.
    EXPECT_TRUE (store.getLoadProblems().isEmpty()) << store.getLoadProblems().joinIntoString ("\n");
}

TEST_F (PresetStatesTest, ALinkIsReadAndWrittenThroughAndABrokenOneIsNamedAndLeftAlone)
{
    writeBytes (temp.file ("notes.txt"), "not a folder");
    // The target holds a cutoff of 555, so a working link shows in the selected value.
    writeBytes (temp.file ("mine/sound.xml"), defaultPresetText().replace ("filterCutoff=\"20000\"", "filterCutoff=\"555\""));

    struct Case
    {
        const char* what;
        int index;
        const char* pointsTo;
        // The problem text is shared by the load report and the save error. Empty means the link
        // works.
        const char* problem;   // empty for a link that works
    };

    // preset6.xml, at index 5, points at its own name, which makes the loop.
    const Case cases[] = {
        { "to a file in another folder", 2, "mine/sound.xml", "" },
        { "to a missing file",           4, "gone/sound.xml", "is a link to \"gone/sound.xml\", which does not exist" },
        { "to itself",                   5, "preset6.xml",    "is a link that leads round in a loop" },
        { "through a file",              6, "notes.txt/x.xml",
                                             "is a link to \"notes.txt/x.xml\", which cannot be reached (Not a directory)" },
    };

    for (const auto& c : cases)
        makeLink (presetFile (c.index), c.pointsTo);

    PresetStates store (audio, temp.folder);
    // The snapshot is taken after the start, so any file created by the saves below would show up.
    const auto before = temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    // The overwrite below then writes filterType 2. The init after it replaces that with the
    // defaults.
    applyToEngine (audio, { ParameterChange::forInt (ParameterIds::filterType, 2) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto link = presetFile (c.index);
        const bool works = juce::String (c.problem).isEmpty();

        // Only a broken link is reported, with the sentence that the default takes its place.
        EXPECT_EQ (store.getLoadProblems().contains (link.getFullPathName() + ": " + c.problem
                                                     + "; the default preset takes its place"), ! works)
            << store.getLoadProblems().joinIntoString ("\n");

        store.selectPreset (c.index);
        // A working link reads the target's 555. A broken one plays the default 20000.
        EXPECT_EQ (sentRecord (takeSentRecords (audio), ParameterIds::filterCutoff).intValue(), works ? 555 : 20000);

        EXPECT_EQ (store.overwritePreset (c.index), works);
        EXPECT_EQ (store.initPreset (c.index), works);
        // Saving writes through the link and never replaces it with a plain file.
        EXPECT_EQ (linkText (link), c.pointsTo) << "the link stays as it was";

        if (works)
        {
            // Init ran last, so the target now holds the default text.
            EXPECT_EQ (temp.file (c.pointsTo).loadFileAsString(), defaultPresetText()) << "written through the link";
        }
        else
        {
            EXPECT_EQ (store.getLastSaveError(), link.getFullPathName() + ": " + c.problem + "; the link is left as it is");
            // A failed save does not create the missing target, or a folder on its way.
            EXPECT_FALSE (temp.file (c.pointsTo).exists());
        }
    }

    // Recursive listings before and after must match: no temporary or created file is left
    // anywhere.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true), before) << "nothing new anywhere";
}

TEST_F (PresetStatesTest, AFolderThatCannotBeUsedIsNamedWithTheRealReasonAndLeftAsItIs)
{
    writeBytes (temp.file ("plain"), "a file");
    // A link whose target is its own name makes a loop.
    makeLink (temp.file ("loop"), "loop");
    makeLink (temp.file ("dangling"), "gone");

    const auto readOnly = temp.file ("readOnly");
    readOnly.createDirectory();
    // The template is written before the folder is made read-only, so a first start there finds it
    // but cannot create the presets.
    writeBytes (readOnly.getChildFile ("zeroPreset.xml"), defaultPresetText());

    struct Case
    {
        const char* what;
        juce::File folder;
        juce::String problem;
    };

    const Case cases[] = {
        { "a plain file", temp.file ("plain"), "is a file, not a folder, so no preset can be loaded or saved" },
        { "a link loop", temp.file ("loop"), "is a link that leads round in a loop, so no preset can be loaded or saved" },
        { "a link to nowhere", temp.file ("dangling"),
          "is a link to \"gone\", which does not exist, so no preset can be loaded or saved" },
        { "inside a file", temp.file ("plain/resourcesFolder"),
          "could not be created (" + temp.file ("plain").getFullPathName() + " is a file, not a folder), "
          "so no preset can be loaded or saved" },
        { "read-only at first start", readOnly,
          "16 missing preset files could not be created (cannot be written (Permission denied)); "
          "their presets start as the default preset" },
    };

    // 0555 removes write permission for everyone while keeping the folder readable and searchable.
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);
    // access checks the real user. Root passes it despite 0555, in which case the read-only case
    // cannot be shown.
    const bool canStillWrite = ::access (readOnly.getFullPathName().toRawUTF8(), W_OK) == 0;
    // Snapshot of the whole tree, compared after each case to show nothing was created or changed.
    const auto before = temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.folder == readOnly && canStillWrite)
        {
            std::cout << "[ SKIPPED  ] the read-only folder: this user (root) writes into it all the same\n";
            continue;
        }

        // Each store is built on a folder it cannot use, and exactly one problem line must name
        // that folder's full path.
        PresetStates store (audio, c.folder);
        EXPECT_EQ (store.getLoadProblems().joinIntoString ("\n"), c.folder.getFullPathName() + ": " + c.problem);

        takeSentRecords (audio);
        // The overwrite fails in every case, and the error is not empty.
        EXPECT_FALSE (store.overwritePreset (0));
        EXPECT_NE (store.getLastSaveError(), "");
        // Nothing was created: no folder inside the plain file and no preset in the read-only
        // folder.
        EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true), before);
    }

    ::chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
    // The blocking file and both links are left exactly as they were.
    EXPECT_EQ (temp.file ("plain").loadFileAsString(), "a file");
    EXPECT_EQ (linkText (temp.file ("loop")), "loop");
    EXPECT_EQ (linkText (temp.file ("dangling")), "gone");
}
