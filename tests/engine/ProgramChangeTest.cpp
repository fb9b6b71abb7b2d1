// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI program change only leaves a number for the message thread to pick up: which
// messages leave one, and that it survives the arpeggiator taking the block's MIDI.

#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // One case: MIDI messages at sample positions within a 512-sample block, whether the
    // arpeggiator is on, and what takeRequestedProgram should return afterwards.
    struct ProgramCase
    {
        std::string name;
        std::vector<std::pair<int, juce::MidiMessage>> midi; // sample position, message
        bool arpeggiator;
        int requested;                                        // after the block; -1 for none
    };

    juce::MidiMessage program (int channel, int number) { return juce::MidiMessage::programChange (channel, number); }
}

TEST (ProgramChange, LeavesPresets0To15ForTheMessageThreadAndNothingElse)
{
    // Programs 0 to 15 are accepted on any channel, while 16 and above, bank selects, notes and
    // other controllers leave nothing. Of two programs in one block, the one at position 20 wins.
    const std::vector<ProgramCase> cases {
        { "program 0 on channel 1", { { 0, program (1, 0) } }, false, 0 },
        { "program 15 on channel 16", { { 300, program (16, 15) } }, false, 15 },
        { "program 7 with the arpeggiator on", { { 100, program (3, 7) } }, true, 7 },
        { "the last of a block wins", { { 10, program (1, 2) }, { 20, program (2, 9) } }, false, 9 },
        { "program 16 names no preset", { { 0, program (1, 16) } }, false, -1 },
        { "program 127 names no preset", { { 0, program (1, 127) } }, false, -1 },
        { "bank select, coarse and fine", { { 0, juce::MidiMessage::controllerEvent (1, 0, 1) },
                                            { 0, juce::MidiMessage::controllerEvent (1, 32, 3) } }, false, -1 },
        { "notes and controllers", { { 0, juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100) },
                                     { 0, juce::MidiMessage::controllerEvent (1, 7, 5) } }, false, -1 },
    };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, so no number is left over from the case before.
        testrig::SynthRig rig;
        rig.audio.arpeggiatorState->set (c.arpeggiator);

        for (const auto& [position, message] : c.midi)
            rig.send (position, message);

        rig.render (512);
        EXPECT_EQ (rig.audio.takeRequestedProgram(), c.requested) << c.name;
        // Taking the number clears it, so a second take returns -1.
        EXPECT_EQ (rig.audio.takeRequestedProgram(), -1) << c.name << ": taken once";
    }
}

TEST (ProgramChange, ArrivesFromAMidiInputLikeAnyMessage)
{
    testrig::SynthRig rig;
    rig.render (512);
    // The message arrives with a null source, stamped with the current time in seconds, and is
    // read after the following render.
    rig.audio.handleIncomingMidiMessage (nullptr, program (10, 4).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    rig.render (512);
    EXPECT_EQ (rig.audio.takeRequestedProgram(), 4);
}
