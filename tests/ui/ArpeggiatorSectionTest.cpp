// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArpeggiatorSection.h"

#include "SectionTestSupport.h"

#include <atomic>
#include <future>
#include <thread>

using namespace sectiontest;

namespace
{
    // Settles start-up after the section member is built, so each test begins with the section's
    // start-up sends behind it.
    struct ArpeggiatorSectionTest : SectionFixture
    {
        ArpeggiatorSectionTest() { settleStartUp(); }

        // Finds a child control of the section by its ID and type; the type defaults to a button.
        template <typename ControlType = juce::Button>
        ControlType& get (const juce::String& name) { return control<ControlType> (section, name); }

        // Steps are numbered from 1 in their IDs.
        ArpeggiatorButton& step (int number) { return get<ArpeggiatorButton> ("beatActive" + juce::String (number)); }

        // Clicks, then returns what queuedAfterMessages gives, so sends that travel through the
        // message loop are included.
        Queued click (const juce::String& name)
        {
            get (name).triggerClick();
            return queuedAfterMessages();
        }

        // Samples the first and last step, not every step. The ON switch is left out because it
        // stays enabled.
        bool controlsAreEnabled()
        {
            for (auto* name : { "arpeggiatorBPM", "arpeggiatorPattern", "arpeggiatorResolution", "arpeggiatorLatchState",
                                "beatActive1", "beatActive8", "arpeggiatorSwing", "arpeggiatorVelocityState",
                                "arpeggiatorVelocity", "arpeggiatorGate" })
                if (! section.findChildWithID (name)->isEnabled())
                    return false;
            return true;
        }

        // Gives direct access to the engine's arpeggiator, so its shared flags can be set and
        // read.
        Arpeggiator& arpeggiator() { return audio.arpeggiator; }

        ArpeggiatorSection section { audio, presets };
    };
}

// With ON off, every control but ON starts disabled.
TEST_F (ArpeggiatorSectionTest, SwitchesQueueTheirRequestsBeforeTheirStates)
{
    EXPECT_FALSE (controlsAreEnabled());
    EXPECT_TRUE (get ("arpeggiatorState").isEnabled());

    // ON resets the arpeggiator: its shared flags return to idle at once.
    arpeggiator().chordArmed = false;
    // Set away from idle, so the reset that ON performs can be seen.
    arpeggiator().notesChanged = true;
    EXPECT_EQ (click ("arpeggiatorState"), Queued { "b:arpeggiatorState=1" });
    EXPECT_TRUE (arpeggiator().chordArmed);
    EXPECT_FALSE (arpeggiator().notesChanged);
    EXPECT_TRUE (controlsAreEnabled());

    arpeggiator().chordArmed = false;
    // Latching on also arms a chord.
    EXPECT_EQ (click ("arpeggiatorLatchState"), Queued { "b:arpeggiatorLatchState=1" });
    EXPECT_TRUE (arpeggiator().chordArmed);
    // Latching off queues the unlatch request ahead of the new state.
    EXPECT_EQ (click ("arpeggiatorLatchState"), (Queued { "b:arpeggiatorUnlatchPending=1", "b:arpeggiatorLatchState=0" }));

    // Step 3 starts active, and each click toggles it.
    EXPECT_EQ (click ("beatActive3"), Queued { "b:beatActive3=0" });
    EXPECT_FALSE (step (3).getState());
    EXPECT_EQ (click ("beatActive3"), Queued { "b:beatActive3=1" });
    EXPECT_TRUE (step (3).getState());

    // The velocity switch off disables the amount knob.
    EXPECT_EQ (click ("arpeggiatorVelocityState"), Queued { "b:arpeggiatorVelocityState=0" });
    EXPECT_FALSE (get<juce::Slider> ("arpeggiatorVelocity").isEnabled());
    EXPECT_EQ (click ("arpeggiatorVelocityState"), Queued { "b:arpeggiatorVelocityState=1" });
    EXPECT_TRUE (get<juce::Slider> ("arpeggiatorVelocity").isEnabled());

    arpeggiator().notesChanged = false;
    // A synchronous pattern change is queued at once and marks the notes as changed.
    get<juce::ComboBox> ("arpeggiatorPattern").setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (takeQueued (audio), Queued { "i:arpeggiatorPattern=3" });
    EXPECT_TRUE (arpeggiator().notesChanged);

    // ON off queues the stop request ahead of the state and disables the controls again.
    EXPECT_EQ (click ("arpeggiatorState"), (Queued { "b:arpeggiatorStopPending=1", "b:arpeggiatorState=0" }));
    EXPECT_FALSE (controlsAreEnabled());
}

TEST_F (ArpeggiatorSectionTest, KnobsSendTheirParameters)
{
    struct Case { const char* name; double value; std::string expected; };
    const Case cases[] = {
        { "arpeggiatorBPM", 140.0, "i:arpeggiatorBPM=140" },
        { "arpeggiatorResolution", 13.0, "i:arpeggiatorResolution=14" }, // steps of 2 from 4
        { "arpeggiatorGate", 0.255, "f:arpeggiatorGate=0.26" },
        { "arpeggiatorSwing", 33.0, "i:arpeggiatorSwing=33" },
        { "arpeggiatorVelocity", 100.0, "i:arpeggiatorVelocity=100" },
    };

    // Each knob is moved synchronously and must queue exactly its one send. Gate's 0.255 arrives
    // as 0.26.
    for (auto& c : cases)
    {
        get<juce::Slider> (c.name).setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (takeQueued (audio), Queued { c.expected }) << c.name;
    }
}

TEST_F (ArpeggiatorSectionTest, PresetMovesSwitchesAndStepsSilentlyAndKnobsSendAgain)
{
    arpeggiator().chordArmed = false;
    arpeggiator().notesChanged = false;

    // Switches and steps take their states from the preset's booleans, the knobs and pattern from
    // its integers, and gate from its floats.
    section.shouldUpdate (makePreset ({ { "arpeggiatorGate", 0.5 } },
                                      { { "arpeggiatorPattern", 2 }, { "arpeggiatorBPM", 400 }, { "arpeggiatorSwing", 0 } },
                                      { { "arpeggiatorState", true }, { "beatActive4", false }, { "arpeggiatorLatchState", true },
                                        { "arpeggiatorVelocityState", false } }));

    EXPECT_TRUE (get ("arpeggiatorState").getToggleState());
    EXPECT_TRUE (get ("arpeggiatorLatchState").getToggleState());
    EXPECT_FALSE (get ("arpeggiatorVelocityState").getToggleState());
    EXPECT_FALSE (step (4).getState());
    EXPECT_TRUE (controlsAreEnabled()); // the amount knob too: only ON decides enablement here
    // Nothing is queued straight away: the switches and steps moved without sending.
    EXPECT_EQ (takeQueued (audio), Queued {});
    EXPECT_FALSE (arpeggiator().chordArmed); // a preset neither resets nor arms a chord

    // Only the controls that moved report, the tempo clamped to its range.
    EXPECT_EQ (queuedAfterMessages(), (Queued { "i:arpeggiatorPattern=2", "i:arpeggiatorBPM=250" }));
    // The pattern's change marks the notes as changed, as a change by hand does.
    EXPECT_TRUE (arpeggiator().notesChanged);

    // A pattern out of range shows the order the engine is sent: the nearest one.
    const std::pair<int, int> patterns[] = { { 7, 3 }, { 0, 1 } };
    for (auto [stored, shown] : patterns)
    {
        // The tempo is already 250 here, so only the pattern reports. ON false disables the
        // controls, as checked after the loop.
        section.shouldUpdate (makePreset ({}, { { "arpeggiatorPattern", stored }, { "arpeggiatorBPM", 250 } }, { { "arpeggiatorState", false } }));
        EXPECT_EQ (get<juce::ComboBox> ("arpeggiatorPattern").getSelectedId(), shown) << stored;
        EXPECT_EQ (queuedAfterMessages(), Queued { "i:arpeggiatorPattern=" + std::to_string (shown) }) << stored;
    }
    EXPECT_FALSE (controlsAreEnabled());
}

// Runs shouldFlash on another thread while the message thread waits. The call must return within
// five seconds even though no messages are pumped.
TEST_F (ArpeggiatorSectionTest, AFlashFromTheAudioThreadReachesItsStepButtonWithoutThatThreadWaiting)
{
    const auto colourOf = [this] (int number) { return step (number).findColour (juce::TextButton::buttonColourId); };
    const auto restingColour = colourOf (1);

    // The index is zero-based, so 2 flashes the third step's button.
    auto audioThread = std::async (std::launch::async, [this] { section.shouldFlash (2); }); // step 3
    ASSERT_EQ (audioThread.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (colourOf (3), restingColour); // nothing is touched off the message thread

    // Delivers the posted flash, which only then colours the button.
    pumpMessages (30);
    EXPECT_NE (colourOf (3), restingColour);
    // The flash lights only its own step.
    for (int other : { 1, 2, 4, 8 })
        EXPECT_EQ (colourOf (other), restingColour) << other;
}

// Creates and destroys sections while a separate thread keeps calling processBlock with the
// arpeggiator on.
TEST (ArpeggiatorSectionLifetime, ClosingWhileTheArpeggiatorPlaysIsClean)
{
    Audio audio;
    TemplateFolder folder;
    PresetSection presets { audio, folder.folder };

    // Pushed before the audio thread starts, so its first processBlock sees the switch.
    audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorState, true));

    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([&]
    {
        float left[256] = {}, right[256] = {};
        float* channels[] = { left, right };
        juce::MidiBuffer chord;
        chord.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        chord.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);

        // Only the first block carries the two notes; later blocks carry no MIDI.
        audio.processBlock (channels, 2, 256, &chord);
        while (playing)
        {
            audio.processBlock (channels, 2, 256, nullptr);
            ++blocks;
            // The sleep keeps the thread from spinning between blocks.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // A step whose button shows anything but its resting red is flashing.
    const auto isFlashing = [] (ArpeggiatorSection& section)
    {
        for (int number = 1; number <= ArpeggiatorSection::numSteps; ++number)
            if (control<ArpeggiatorButton> (section, "beatActive" + juce::String (number))
                    .findColour (juce::TextButton::buttonColourId) != juce::Colours::red)
                return true;

        return false;
    };

    int windowsWithAFlash = 0;

    for (int window = 0; window < 10; ++window)
    {
        // A fresh section on the same audio and presets each window.
        auto section = std::make_unique<ArpeggiatorSection> (audio, presets);
        pumpMessages (5);

        // Fast steps, so that flashes come every few blocks while sections come and go.
        control<juce::Slider> (*section, "arpeggiatorBPM").setValue (250, juce::sendNotificationSync);
        control<juce::Slider> (*section, "arpeggiatorResolution").setValue (24, juce::sendNotificationSync);
        // Long enough for a few steps even if the knobs' start-up values arrive after
        // the fast ones, and for a flash to be still showing when the window is checked.
        pumpMessages (200);

        if (isFlashing (*section))
            ++windowsWithAFlash;

        // The section is destroyed while the audio thread still runs. The pumping after it
        // delivers anything posted for the section once it is gone.
        section.reset();
        pumpMessages (10);
    }

    playing = false;
    audioThread.join();
    // Blocks above zero show the audio ran. A window with a flash shows flashes reached live
    // sections.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (windowsWithAFlash, 0) << "no step flash reached a button";
}

TEST_F (ArpeggiatorSectionTest, LaysOutItsControlsFromItsSize)
{
    // At 600 by 300, the margins are 20 and the rows are 30 tall at y 20 and 70. Eight steps 70
    // wide fill 8 * 70 = 560 = 600 - 40 with no gaps, so step 8 sits at 20 + 7 * 70 = 510.
    section.setSize (600, 300);

    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "arpeggiatorState",         { 20, 20, 52, 30 } },
        { "arpeggiatorLatchState",    { 20, 70, 52, 30 } },
        { "arpeggiatorVelocityState", { 98, 20, 52, 30 } },
        { "arpeggiatorVelocity",      { 72, 70, 104, 30 } },
        { "arpeggiatorBPM",           { 196, 20, 168, 30 } },
        { "arpeggiatorResolution",    { 196, 70, 168, 30 } },
        { "arpeggiatorPattern",       { 384, 20, 208, 30 } },
        { "arpeggiatorGate",          { 384, 70, 104, 30 } },
        { "arpeggiatorSwing",         { 488, 70, 104, 30 } },
        { "beatActive1",              { 20, 140, 70, 30 } },
        { "beatActive8",              { 510, 140, 70, 30 } },
    };

    for (auto& [name, bounds] : expected)
        EXPECT_EQ (section.findChildWithID (name)->getBounds(), bounds) << name;
}

// Without a host offering a tempo, neither the switch nor the host's knob exists, and the tempo
// knob shows.
TEST_F (ArpeggiatorSectionTest, InTheProgramShowsNothingOfAHostsTempo)
{
    EXPECT_EQ (section.findChildWithID ("followHostTempo"), nullptr);
    EXPECT_EQ (section.findChildWithID ("hostTempo"), nullptr);
    EXPECT_TRUE (get<juce::Slider> ("arpeggiatorBPM").isVisible());
}

TEST (ArpeggiatorSectionHostTempo, APluginShowsTheHostsTempoInThePlaceOfTheTempoKnob)
{
    // The engine of a plug-in: a host may give a tempo. The section shows the switch,
    // and while the host's tempo is in force a greyed knob captioned as the host's in
    // place of the preset's tempo knob, which keeps its value.
    Audio audio;
    // Offered before the section is built, so the section shows the host-tempo controls; the
    // switch starts on.
    audio.hostTempo.offer();
    TemplateFolder folder;
    PresetSection presets { audio, folder.folder };
    ArpeggiatorSection section { audio, presets };
    section.setSize (600, 300);
    pumpMessages();

    auto& follow = control<juce::Button> (section, "followHostTempo");
    auto& shown = control<juce::Slider> (section, "hostTempo");
    auto& knob = control<juce::Slider> (section, "arpeggiatorBPM");
    EXPECT_TRUE (follow.isVisible());
    EXPECT_TRUE (follow.getToggleState());
    EXPECT_EQ (follow.getBounds(), juce::Rectangle<int> (20, 190, 210, 30));

    // Runs one 64-sample block with the given song position, as a host's call would.
    const auto blockWith = [&audio] (const SongPosition* song)
    {
        float left[64] = {}, right[64] = {};
        float* channels[] = { left, right };
        audio.processBlock (channels, 2, 64, nullptr, song);
    };

    struct Case { const char* what; double bpm; bool followed; bool fromHost; const char* text; };
    const Case cases[] {
        { "the host's tempo",                 92.5,  true,  true,  "92.5" },
        { "a whole tempo",                    128.0, true,  true,  "128" },
        { "a tempo beyond the knob's range",  300.0, true,  true,  "300" },
        { "the switch off",                   128.0, false, false, nullptr },
        { "no tempo from the host",           0.0,   true,  false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clicks only when the switch differs from the case.
        if (follow.getToggleState() != c.followed)
            follow.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (audio.hostTempo.isFollowed(), c.followed);

        SongPosition song;
        song.bpm = c.bpm;
        blockWith (&song);
        // Gives the section's polling time to notice the block's tempo.
        pumpMessages (1000 / HostTempoControls::pollHz + 60);

        // A tempo of 0 counts as none, so with it, as with the switch off, the preset's knob
        // shows.
        EXPECT_EQ (shown.isVisible(), c.fromHost);
        EXPECT_EQ (knob.isVisible(), ! c.fromHost);
        if (c.fromHost)
        {
            EXPECT_FALSE (shown.isEnabled());
            // Shows the host's tempo as given: 128 without a fraction, and 300 even though it is
            // beyond the knob's range.
            EXPECT_EQ (shown.getTextFromValue (shown.getValue()), c.text);
            EXPECT_EQ (shown.getBounds(), knob.getBounds());
        }
        // The preset's knob keeps its start-up value throughout; the host's tempo never reaches
        // it.
        EXPECT_EQ (knob.getValue(), 120.0);
    }

    // A restored session's setting shows on the switch.
    audio.hostTempo.setFollowed (false);
    pumpMessages (1000 / HostTempoControls::pollHz + 60);
    EXPECT_FALSE (follow.getToggleState());
}
