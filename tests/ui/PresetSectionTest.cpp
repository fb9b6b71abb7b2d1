// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "ui/PresetSection.h"
#include "ui/UiTestSupport.h"
#include "ui/WarningBox.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using presettest::defaultPresetText;
using presettest::writeBytes;
using uitest::click;
using uitest::pump;

namespace
{
    /** Notes what each broadcast brought and what was queued for the engine by then. */
    struct RecordingListener : PresetSection::Listener
    {
        // Each listener appends itself to a callOrder vector shared with the others, so one list
        // shows the order in which a single broadcast reached them.
        RecordingListener (Audio& a, std::vector<RecordingListener*>& order) : audio (a), callOrder (order) {}

        // Records one entry per broadcast in three parallel vectors. Index i of presets,
        // queuedWhenCalled and this listener's entries in callOrder all belong to the same call.
        void shouldUpdate (juce::ValueTree preset) override
        {
            presets.push_back (preset);
            // Counts the records waiting in the engine's queue at the moment of the broadcast. A
            // count of recordsPerPreset here means the whole preset was queued before any listener
            // heard of it.
            queuedWhenCalled.push_back (audio.parameterQueue.getNumReady());
            callOrder.push_back (this);
        }

        Audio& audio;
        std::vector<RecordingListener*>& callOrder;
        // The trees as broadcast. Tests compare them with ValueTree's ==, which checks that they
        // are the same shared object, not that their contents are equal.
        std::vector<juce::ValueTree> presets;
        std::vector<int> queuedWhenCalled;
    };

    // One call to the section's showProblem. Tests check the exact title and only parts of the
    // text, such as a file name.
    struct ShownMessage
    {
        juce::String title, text;
    };

    // 1 + 15 + 16 + 14 = 46. Every select, and every reset of the lit preset, is expected to queue
    // exactly this many records.
    constexpr int recordsPerPreset = 46; // resetRequest, 15 floats, 16 ints, 14 bools

    // The replace only matches the exact text masterLevel="1". Passing "0.5", for example, turns
    // it into masterLevel="0.5" and leaves the rest of the default preset untouched.
    juce::String presetWithMasterLevel (const char* level)
    {
        return defaultPresetText().replace ("masterLevel=\"1\"", juce::String ("masterLevel=\"") + level + "\"");
    }

    struct PresetSectionFixture : ::testing::Test
    {
        // Index 2 is written to preset3.xml and index 5 to preset6.xml. No file is written for
        // other indices, and tests such as preset (8) expect those to broadcast master level 1.
        PresetSectionFixture()
        {
            writeBytes (folder.file ("zeroPreset.xml"), defaultPresetText());
            // Two presets that differ from the default, so writes and resets show in them.
            writeBytes (presetFile (2), presetWithMasterLevel ("0.5"));
            writeBytes (presetFile (5), presetWithMasterLevel ("0.25"));
        }

        // Indices are zero-based and file names one-based, so index 4 maps to preset5.xml, which
        // the failure messages name.
        juce::File presetFile (int index) const { return folder.file ("preset" + juce::String (index + 1) + ".xml"); }

        /** Builds the section and, unless told otherwise, catches what it would show the user. */
        void build (bool catchMessages = true, const juce::File& presetFolder = {})
        {
            // An empty File selects the fixture's own folder. A test passes a folder of its own to
            // start the section on a different set of files.
            section = std::make_unique<PresetSection> (audio, presetFolder == juce::File() ? folder.folder : presetFolder);
            section->setBounds (0, 0, 600, 116);

            // With catchMessages false the handler is left as the section set it, and the tests
            // that pass false look for a real box on the desktop instead.
            if (catchMessages)
                section->showProblem = [this] (const juce::String& title, const juce::String& text)
                {
                    shown.push_back ({ title, text });
                };

            // The ASSERT_EQ below only returns from build, not from the test that called it. A
            // wrong count can therefore still be followed by out-of-range indexing in the
            // accessors.
            buttons = uitest::childrenOfType<LEDButton> (*section);
            ASSERT_EQ (buttons.size(), 19);
            // The listener is registered after showProblem is set and before any click, so no
            // broadcast from a click is missed.
            section->setListener (&listener);
        }

        LEDButton& preset (int index) { return *buttons[index]; }
        // Indices 16, 17 and 18 rely on childrenOfType returning the sixteen preset buttons first,
        // then SELECT, WRITE and INIT.
        LEDButton& selectButton() { return *buttons[16]; }
        LEDButton& writeButton() { return *buttons[17]; }
        LEDButton& initButton() { return *buttons[18]; }

        // Scans only the sixteen preset buttons and returns the lit indices in ascending order, so
        // an empty vector means nothing is lit.
        std::vector<int> litPresets()
        {
            std::vector<int> lit;

            for (int i = 0; i < 16; ++i)
                if (preset (i).getToggleState())
                    lit.push_back (i);

            return lit;
        }

        // Removes everything queued and returns how many records there were, so each step of a
        // test counts only what it caused itself.
        int drainQueue() { return (int) presettest::takeSentRecords (audio).size(); }

        // Members are destroyed in reverse order. The section therefore goes before the listener
        // it points to, the engine and the folder its files live in.
        presettest::TemporaryFolder folder;
        Audio audio;
        std::vector<RecordingListener*> callOrder;
        // The listener's initializer uses audio and callOrder, which must stay declared above it.
        RecordingListener listener { audio, callOrder };
        std::unique_ptr<PresetSection> section;
        juce::Array<LEDButton*> buttons;
        std::vector<ShownMessage> shown;
    };

    // Reads the masterLevel attribute of the FLOATS child. A missing child or attribute converts
    // to 0.
    float masterLevelOf (const juce::ValueTree& preset)
    {
        return (float) preset.getChildWithName ("FLOATS")["masterLevel"];
    }
}

//==============================================================================
TEST_F (PresetSectionFixture, StartsInSelectWithNothingLitSentOrBroadcast)
{
    build();
    // Gives any deferred start-up work time to run, so the checks below also cover what happens
    // shortly after construction.
    pump (20);

    EXPECT_TRUE (selectButton().getToggleState());
    EXPECT_FALSE (writeButton().getToggleState());
    EXPECT_FALSE (initButton().getToggleState());
    EXPECT_TRUE (litPresets().empty());
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    EXPECT_TRUE (listener.presets.empty());
    EXPECT_TRUE (shown.empty());
}

TEST_F (PresetSectionFixture, SelectLightsThePresetAndBroadcastsItOnceItsValuesAreQueued)
{
    build();

    // The click is handled synchronously: when it returns, the preset is already queued and
    // broadcast.
    click (preset (2));
    EXPECT_EQ (litPresets(), std::vector<int> { 2 });
    ASSERT_EQ (listener.presets.size(), 1u);
    EXPECT_EQ (listener.queuedWhenCalled[0], recordsPerPreset);
    EXPECT_EQ (masterLevelOf (listener.presets[0]), 0.5f);
    // Empties the queue so the next click's records are counted on their own.
    drainQueue();

    // Bank B's first button is preset index 8; the lit button moves there.
    click (preset (8));
    EXPECT_EQ (litPresets(), std::vector<int> { 8 });
    ASSERT_EQ (listener.presets.size(), 2u);
    EXPECT_EQ (listener.queuedWhenCalled[1], recordsPerPreset);
    EXPECT_EQ (masterLevelOf (listener.presets[1]), 1.0f);
    drainQueue();

    // The lit preset again: sent and broadcast once more.
    click (preset (8));
    EXPECT_EQ (litPresets(), std::vector<int> { 8 });
    EXPECT_EQ (listener.presets.size(), 3u);
    EXPECT_EQ (drainQueue(), recordsPerPreset);
}

TEST_F (PresetSectionFixture, WriteAndInitSaveAndBlinkButKeepTheSelection)
{
    // A pointer to a member function picks the mode button, so WRITE and INIT run through
    // identical steps.
    struct Case { const char* name; LEDButton& (PresetSectionFixture::*mode)(); };

    for (auto [name, mode] : { Case { "WRITE", &PresetSectionFixture::writeButton },
                               Case { "INIT", &PresetSectionFixture::initButton } })
    {
        SCOPED_TRACE (name);
        // The previous round saved defaults into preset6.xml and preset7.xml, so both are
        // rewritten to differ from the default again before the new section reads them.
        writeBytes (presetFile (5), presetWithMasterLevel ("0.25"));
        writeBytes (presetFile (6), presetWithMasterLevel ("0.75"));
        build();
        // The listener outlives each section, so the broadcasts from earlier rounds are cleared
        // before counting.
        listener.presets.clear();

        click (preset (2));
        drainQueue();
        click ((this->*mode)());
        EXPECT_EQ (litPresets(), std::vector<int> { 2 });

        // The engine still has its defaults, so a write stores the same values a reset does.
        click (preset (5));
        EXPECT_EQ (presetFile (5).loadFileAsString(), defaultPresetText());
        EXPECT_EQ (litPresets(), std::vector<int> { 2 });
        // A successful save is signalled by lowering the saved button's alpha. The wait is bounded
        // by 1000 so a missing blink fails instead of hanging.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return preset (5).getAlpha() < 1.0f; }, 1000)) << "no blink";

        // The mode stays: the next click saves as well.
        click (preset (6));
        EXPECT_EQ (presetFile (6).loadFileAsString(), defaultPresetText());
        EXPECT_EQ (litPresets(), std::vector<int> { 2 });

        // Saves neither queue records nor broadcast; only the earlier click in SELECT did.
        EXPECT_EQ (listener.presets.size(), 1u); // only the selection was broadcast
        EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
        // Both blinks must end with their buttons back at full alpha.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return preset (5).getAlpha() == 1.0f
                                                   && preset (6).getAlpha() == 1.0f; }));
        EXPECT_TRUE (shown.empty());
        EXPECT_FALSE (selectButton().getToggleState());

        // Back in SELECT, the selection is the one made before.
        click (selectButton());
        click (preset (2));
        // Preset 2 still holds master level 0.5, so saving into indices 5 and 6 left the selected
        // preset's data unchanged.
        EXPECT_EQ (masterLevelOf (listener.presets.back()), 0.5f);
        drainQueue();
        // Destroys the section before the next round builds another on the same folder.
        section.reset();
    }
}

TEST_F (PresetSectionFixture, InitOnTheLitPresetResetsItSendsItAndBroadcastsIt)
{
    build();
    click (preset (2));
    drainQueue();

    click (initButton());
    click (preset (2));

    // INIT on the lit preset overwrites its file with the default, and also queues and broadcasts
    // that default, unlike INIT on an unlit one.
    EXPECT_EQ (presetFile (2).loadFileAsString(), defaultPresetText());
    EXPECT_EQ (litPresets(), std::vector<int> { 2 });
    ASSERT_EQ (listener.presets.size(), 2u);
    EXPECT_EQ (listener.queuedWhenCalled[1], recordsPerPreset);
    EXPECT_EQ (masterLevelOf (listener.presets[1]), 1.0f);
}

TEST_F (PresetSectionFixture, WriteBeforeAnySelectionLeavesNothingLit)
{
    build();
    click (writeButton());
    click (preset (5));

    // A save with nothing selected does not light the saved preset.
    EXPECT_TRUE (litPresets().empty());
    EXPECT_EQ (presetFile (5).loadFileAsString(), defaultPresetText());
    EXPECT_TRUE (listener.presets.empty());
}

TEST_F (PresetSectionFixture, BroadcastsToTheLastRegisteredFirstAndToEachListenerOnce)
{
    build();
    RecordingListener second { audio, callOrder }, third { audio, callOrder };

    // Trace of the registrations: listener (from build), second, a null that is ignored, listener
    // again, third, second again. Duplicates keep their first place, giving listener, second,
    // third, and the broadcast runs in reverse: third, second, listener.
    section->setListener (&second);
    section->setListener (nullptr);
    section->setListener (&listener); // already there
    section->setListener (&third);
    section->setListener (&second);   // already there

    click (preset (0));

    EXPECT_EQ (callOrder, (std::vector<RecordingListener*> { &third, &second, &listener }));

    // All of one broadcast share one copy of the preset.
    EXPECT_EQ (third.presets[0], listener.presets[0]);
}

//==============================================================================
namespace
{
    /** Everything in the folder: names and contents. */
    juce::StringArray folderState (const juce::File& folder)
    {
        juce::StringArray state;

        // Recursive, and it includes folders, shown as <folder>, so a stray temporary file or
        // directory left by a failed save would change the state.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            state.add (entry.getFile().getRelativePathFrom (folder) + "="
                       + (entry.isDirectory() ? juce::String ("<folder>") : entry.getFile().loadFileAsString()));

        // Sorted case-sensitively, so the comparison does not depend on the order the iterator
        // returns entries in.
        state.sort (false);
        return state;
    }

    /** A folder that is not empty cannot be replaced by a file, so a save to it fails. */
    void putAFolderInPlaceOf (const juce::File& file)
    {
        // Removes the file first so that createDirectory makes a real folder at that path.
        file.deleteFile();
        file.createDirectory();
        // A file inside keeps the folder non-empty.
        file.getChildFile ("keep").replaceWithText ("in the way");
    }
}

TEST_F (PresetSectionFixture, AFailedSaveIsToldNamingTheFileAndChangesNoFile)
{
    for (auto* modeName : { "WRITE", "INIT" })
    {
        SCOPED_TRACE (modeName);
        build();
        listener.presets.clear();
        click (preset (2));
        drainQueue();
        shown.clear();

        putAFolderInPlaceOf (presetFile (4));
        // A snapshot taken before the save, for proving that the failure wrote, removed and
        // renamed nothing.
        const auto before = folderState (folder.folder);

        click (juce::String (modeName) == "WRITE" ? writeButton() : initButton());
        click (preset (4));

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Preset not saved");
        // Index 4 is the fifth button of bank A, shown as A5 next to the file name.
        EXPECT_TRUE (shown[0].text.contains ("A5")) << shown[0].text;
        EXPECT_TRUE (shown[0].text.contains ("preset5.xml")) << shown[0].text;

        EXPECT_EQ (folderState (folder.folder), before);
        EXPECT_EQ (litPresets(), std::vector<int> { 2 });
        // Long enough for a blink to have started if one had been triggered.
        uitest::pump (120);
        EXPECT_EQ (preset (4).getAlpha(), 1.0f); // no success blink
        EXPECT_EQ (listener.presets.size(), 1u);

        // Removes the folder and its file so the next round and any later snapshot start without
        // it.
        presetFile (4).deleteRecursively();
        section.reset();
    }
}

TEST_F (PresetSectionFixture, InitOnTheLitPresetWhoseSaveFailsStillPlaysAndShowsTheDefault)
{
    build();
    click (preset (2)); // master level 0.5
    drainQueue();
    putAFolderInPlaceOf (presetFile (2));

    click (initButton());
    click (preset (2));

    // The preset in memory is the default now, saved or not: the engine is sent it and
    // the sections show it, so what plays is what the lit button stands for.
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Preset not saved");
    EXPECT_EQ (litPresets(), std::vector<int> { 2 });
    ASSERT_EQ (listener.presets.size(), 2u);
    EXPECT_EQ (listener.queuedWhenCalled[1], recordsPerPreset);
    EXPECT_EQ (masterLevelOf (listener.presets[1]), 1.0f);

    // The records are sent in order: the reset request first, then master level, now back at 1
    // from the 0.5 preset 2 held.
    const auto sent = presettest::takeSentRecords (audio);
    ASSERT_EQ (sent.size(), (size_t) recordsPerPreset);
    EXPECT_EQ (sent[0].id, ParameterIds::resetRequest);
    EXPECT_EQ (sent[1].id, ParameterIds::masterLevel);
    EXPECT_EQ (sent[1].floatValue(), 1.0f);
    // The failed save left the blocking folder where it was.
    EXPECT_TRUE (presetFile (2).isDirectory());

    presetFile (2).deleteRecursively();
}

TEST_F (PresetSectionFixture, AFailedSaveOpensAMessageBoxOnTheDesktop)
{
    build (false);
    putAFolderInPlaceOf (presetFile (4));

    click (writeButton());
    click (preset (4));

    juce::AlertWindow* box = nullptr;
    EXPECT_TRUE (uitest::pumpUntil ([&]
    {
        // A real box is found as the modal component; the wait ends as soon as one appears.
        box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return box != nullptr;
    }));

    // A missing box has already failed the check above, so the inspection is skipped rather than
    // dereferencing null.
    if (box != nullptr)
    {
        EXPECT_EQ (box->getName(), "Preset not saved");
        EXPECT_TRUE (box->isShowing());

        // The reason, under the message, starts where the message does: beside the
        // warning sign, not under it (the box puts it a tenth of its width in).
        auto* warning = dynamic_cast<WarningBox*> (box);
        const auto* details = warning != nullptr ? warning->getDetails() : nullptr;

        if (details != nullptr)
        {
            EXPECT_TRUE (details->getText().contains ("preset5.xml")) << details->getText();
            const auto detailsArea = box->getLocalArea (details, details->getLocalBounds());
            EXPECT_GE (detailsArea.getX(), WarningBox::messageTextLeft) << detailsArea.toString() << " in a box "
                                                                        << box->getWidth() << " wide";
            EXPECT_TRUE (box->getLocalBounds().contains (detailsArea));
        }
        else
        {
            ADD_FAILURE() << "no warning box with the reason under its message";
        }
        // Closes the box and waits until nothing is modal, so later tests do not start under it.
        box->exitModalState (0);
        uitest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    }
}

// Needs the preset store that reports unreadable files; it names each one.
TEST_F (PresetSectionFixture, UnreadablePresetFilesAreToldOnceAfterStartAndThePanelStarts)
{
    writeBytes (presetFile (4), "this is not a preset");
    build();
    // The unreadable file is reported only after construction, never during it.
    EXPECT_TRUE (shown.empty()); // not while the window is being built

    pump (50);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Presets not read");
    EXPECT_TRUE (shown[0].text.contains ("preset5.xml")) << shown[0].text;

    // A second stretch of pumping must not repeat the message.
    pump (50);
    EXPECT_EQ (shown.size(), 1u);

    // An unreadable preset can still be selected; it is broadcast with defaults, so master level
    // is 1.
    click (preset (4));
    EXPECT_EQ (litPresets(), std::vector<int> { 4 });
    EXPECT_EQ (masterLevelOf (listener.presets.back()), 1.0f);
}

TEST_F (PresetSectionFixture, TheMessagesTitleSaysWhetherFilesWereNotReadOrReadWithDefaults)
{
    struct Case { const char* what; juce::String preset2, preset3; const char* title; };
    const Case cases[] = {
        { "a file not read",         "this is not a preset", {},                                             "Presets not read" },
        { "a value left out",        testrig::defaultPresetTextWith ({ { "masterLevel", nullptr } }), {}, "Presets read with defaults" },
        { "a word for a number",     testrig::defaultPresetTextWith ({ { "filterQ", "loud" } }), {}, "Presets read with defaults" },
        { "one of each",             "this is not a preset", testrig::defaultPresetTextWith ({ { "masterLevel", nullptr } }),
                                                                                                              "Presets not read in full" },
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        // Each case gets its own folder, so files from one case never reach another.
        const auto caseFolder = folder.folder.getChildFile ("case" + juce::String (i));
        ASSERT_TRUE (caseFolder.createDirectory());
        writeBytes (caseFolder.getChildFile ("zeroPreset.xml"), defaultPresetText());
        writeBytes (caseFolder.getChildFile ("preset2.xml"), c.preset2);
        // An empty preset3 means no file at all, not an empty file.
        if (c.preset3.isNotEmpty())
            writeBytes (caseFolder.getChildFile ("preset3.xml"), c.preset3);

        shown.clear();
        // Destroys the previous section so only the new one's message is caught.
        section.reset();
        build (true, caseFolder);
        pump (50);

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, c.title);
        // Each file is named without its path at the start of its own line, followed by ": " and
        // the reason.
        EXPECT_TRUE (shown[0].text.contains ("\npreset2.xml: ")) << shown[0].text;
    }
}

TEST_F (PresetSectionFixture, SixteenUnreadableFilesAreAllListedOneLineEachAndAllReachable)
{
    // Installed a few folders down: with the whole path on each line the list ran past
    // the 2048 characters a message box keeps, and the last files were cut off.
    const auto deepFolder = folder.folder.getChildFile ("home/someone/synths/KAV_Radudireri/build/stage/resourcesFolder");
    writeBytes (deepFolder.getChildFile ("zeroPreset.xml"), defaultPresetText());

    // All sixteen presets are unreadable, so the list has sixteen entries under a long folder
    // path.
    for (int i = 0; i < 16; ++i)
        writeBytes (deepFolder.getChildFile ("preset" + juce::String (i + 1) + ".xml"), "not a preset <<<");

    auto expectEveryFileOnALineOfItsOwn = [] (const juce::String& text)
    {
        const auto lines = juce::StringArray::fromLines (text);

        for (int i = 0; i < 16; ++i)
        {
            // The trailing ": " keeps the prefix for preset1.xml from also matching preset10.xml
            // to preset16.xml.
            const auto name = "preset" + juce::String (i + 1) + ".xml: ";
            int linesForFile = 0;

            for (const auto& line : lines)
                linesForFile += line.startsWith (name) ? 1 : 0;

            // Zero lines means the file was cut off or left out; two lines means it was repeated.
            EXPECT_EQ (linesForFile, 1) << name << "\n" << text;
        }
    };

    build (true, deepFolder);
    pump (50);
    ASSERT_EQ (shown.size(), 1u);
    expectEveryFileOnALineOfItsOwn (shown[0].text);

    // On the desktop the list sits in a scrolling text block inside the box, beside the
    // warning icon rather than under it: from the message's text column on. Other tests
    // leave boxes of their own open, so this one is found by what it lists.
    section.reset();
    // Built again without catching messages, so a real box opens on the desktop.
    build (false, deepFolder);

    WarningBox* box = nullptr;
    ASSERT_TRUE (uitest::pumpUntil ([&]
    {
        // Searches every desktop window for a WarningBox whose details list preset1.xml, skipping
        // boxes left open by other tests.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<WarningBox*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getDetails() != nullptr && window->getDetails()->getText().contains ("preset1.xml: not a preset file"))
                    box = window;

        return box != nullptr;
    })) << "no box lists the files";

    const auto& list = *box->getDetails();
    EXPECT_EQ (box->getName(), "Presets not read");
    EXPECT_TRUE (box->isShowing());
    expectEveryFileOnALineOfItsOwn (list.getText());

    const auto listArea = box->getLocalArea (&list, list.getLocalBounds());
    EXPECT_TRUE (box->getLocalBounds().contains (listArea)) << listArea.toString();
    EXPECT_GE (listArea.getX(), WarningBox::messageTextLeft) << "the list runs under the icon";
    // Wide enough for a name and its reason, not squeezed into a narrow column.
    EXPECT_GT (listArea.getWidth(), 300);

    box->exitModalState (0);
    pump (50);
}

TEST_F (PresetSectionFixture, AProgramChangeSelectsAsAClickInSelectModeDoes)
{
    build();

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        LEDButton& (PresetSectionFixture::*mode)();
        std::vector<int> lit;       // afterwards; the broadcast preset's master level:
        float masterLevel;          // 0 when nothing is to be selected
    };

    // Programs arrive zero-based and select that index on any channel. Program 5 in WRITE selects
    // index 5, master level 0.25, without saving. Program 16 is past the last index, 15, and a
    // bank select is no program change, so both leave index 5 lit.
    const Case cases[] {
        { "program 2 on channel 1", juce::MidiMessage::programChange (1, 2), &PresetSectionFixture::selectButton, { 2 }, 0.5f },
        { "program 8 on channel 16", juce::MidiMessage::programChange (16, 8), &PresetSectionFixture::selectButton, { 8 }, 1.0f },
        { "program 5 in WRITE mode", juce::MidiMessage::programChange (4, 5), &PresetSectionFixture::writeButton, { 5 }, 0.25f },
        { "program 16", juce::MidiMessage::programChange (1, 16), &PresetSectionFixture::selectButton, { 5 }, 0.0f },
        { "bank select", juce::MidiMessage::controllerEvent (1, 0, 2), &PresetSectionFixture::selectButton, { 5 }, 0.0f },
    };

    // Two channels of 64 samples; the block only has to carry the MIDI through processBlock.
    juce::AudioBuffer<float> output (2, 64);

    for (const auto& c : cases)
    {
        click ((this->*c.mode)());
        const auto before = listener.presets.size();
        const auto fileBefore = presetFile (5).loadFileAsString();

        juce::MidiBuffer midi;
        // The event sits at sample 10, inside the 64-sample block.
        midi.addEvent (c.message, 10);
        audio.processBlock (output.getArrayOfWritePointers(), 2, 64, &midi);
        // The program requested by the block is handed to the section on this thread, where
        // selection takes place.
        section->selectFromProgramChange (audio.takeRequestedProgram());

        EXPECT_EQ (litPresets(), c.lit) << c.name;
        EXPECT_EQ (presetFile (5).loadFileAsString(), fileBefore) << c.name << ": nothing written";
        EXPECT_TRUE ((this->*c.mode)().getToggleState()) << c.name << ": the mode stays";

        // A master level of 0 marks the cases that select nothing: no broadcast and nothing
        // queued.
        if (c.masterLevel == 0.0f)
        {
            EXPECT_EQ (listener.presets.size(), before) << c.name;
            EXPECT_EQ (drainQueue(), 0) << c.name;
            continue;
        }

        ASSERT_EQ (listener.presets.size(), before + 1) << c.name;
        EXPECT_EQ (masterLevelOf (listener.presets.back()), c.masterLevel) << c.name;
        EXPECT_EQ (drainQueue(), recordsPerPreset) << c.name;
    }
}
