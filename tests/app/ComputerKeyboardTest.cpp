// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ComputerKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    /** Stands in for the engine's MIDI input and keeps what arrives. */
    struct MidiRecorder : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            EXPECT_EQ (source, nullptr);
            // A stamp of zero or less fails here: each message must carry a positive time.
            EXPECT_GT (message.getTimeStamp(), 0.0) << "the collector needs device-clock stamps";
            messages.push_back (message);
        }

        /** Each message as "on 60" / "off 60"; also checks channel and velocity. */
        std::vector<std::string> take()
        {
            std::vector<std::string> described;

            for (const auto& m : messages)
            {
                // Every message must be on channel 1, and note-ons must have velocity 100, the
                // keyboard's untouched velocity.
                EXPECT_EQ (m.getChannel(), 1);
                if (m.isNoteOn())
                {
                    EXPECT_EQ (m.getVelocity(), 100);
                }
                // Anything neither on nor off is listed as "other", so an unexpected message still
                // shows in the comparison.
                described.push_back ((m.isNoteOn() ? "on " : m.isNoteOff() ? "off " : "other ")
                                     + std::to_string (m.getNoteNumber()));
            }

            // Cleared so each call returns only what arrived since the previous call.
            messages.clear();
            return described;
        }

        std::vector<juce::MidiMessage> messages;
    };

    using Notes = std::vector<std::string>;
    /** Drives the keyboard as a window does: presses, and key-state changes that
        ask which keys are still down. */
    struct ComputerKeyboardTest : ::testing::Test
    {
        void press (int key)
        {
            down.insert (key);
            keyboard.keyPressed (key);
        }

        void lift (int key)
        {
            down.erase (key);
            // The keyboard is not told which key went up: it asks the predicate about the keys it
            // holds and releases those no longer down.
            keyboard.releaseKeysNotDown ([this] (int k) { return down.count (k) != 0; });
        }

        void tap (int key, int times = 1)
        {
            for (int i = 0; i < times; ++i)
            {
                press (key);
                lift (key);
            }
        }

        MidiRecorder midi;
        // Declared after midi, so the recorder exists when the keyboard is built with it.
        ComputerKeyboard keyboard { midi };
        std::set<int> down;
    };
}

TEST_F (ComputerKeyboardTest, HomeRowPlaysWhiteKeysAndTheRowAboveBlackKeysFromMiddleC)
{
    struct Case { int key; int note; };
    const Case cases[] = {
        { 'A', 60 }, { 'W', 61 }, { 'S', 62 }, { 'E', 63 }, { 'D', 64 }, { 'F', 65 }, { 'T', 66 }, { 'G', 67 },
        { 'Y', 68 }, { 'H', 69 }, { 'U', 70 }, { 'J', 71 }, { 'K', 72 }, { 'O', 73 }, { 'L', 74 }, { 'P', 75 },
        { 'h', 69 }, { 'p', 75 },                                       // either case
        { 'Q', -1 }, { 'R', -1 }, { 'I', -1 }, { 'B', -1 }, { '1', -1 }, { ' ', -1 }, { ';', -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (1, (char) c.key));
        EXPECT_EQ (keyboard.noteForKey (c.key), c.note);
        EXPECT_EQ (keyboard.keyPressed (c.key), c.note >= 0) << "only the keyboard's keys are consumed";
        EXPECT_EQ (midi.take(), c.note >= 0 ? Notes { "on " + std::to_string (c.note) } : Notes {});
        keyboard.releaseAll();
        EXPECT_EQ (midi.take(), c.note >= 0 ? Notes { "off " + std::to_string (c.note) } : Notes {});
    }
}

TEST_F (ComputerKeyboardTest, OctaveKeysStopWhereEveryNoteStaysInMidiRange)
{
    EXPECT_TRUE (keyboard.keyPressed ('z'));
    EXPECT_TRUE (keyboard.keyPressed ('x'));
    EXPECT_TRUE (midi.take().empty()) << "octave keys play nothing";
    keyboard.releaseAll();
    EXPECT_EQ (keyboard.getOctave(), 0);

    // Octaves move by 12. At the lowest octave A gives 0, so that octave is 60 - 5 × 12. At the
    // highest, P gives 123, which is 75 + 4 × 12, and one more octave would give 135.
    tap ('Z', 20);
    EXPECT_EQ (keyboard.getOctave(), ComputerKeyboard::lowestOctave);
    EXPECT_EQ (keyboard.noteForKey ('A'), 0);

    tap ('X', 20);
    EXPECT_EQ (keyboard.getOctave(), ComputerKeyboard::highestOctave);
    EXPECT_EQ (keyboard.noteForKey ('P'), 123);   // one octave more would pass 127

    tap ('Z');
    // One step down from the highest octave, A gives 60 + 3 × 12 = 96.
    EXPECT_EQ (keyboard.noteForKey ('A'), 96);
}

TEST_F (ComputerKeyboardTest, KeyRepeatNeverRetriggers)
{
    // Repeats of H in either case start nothing new. Lifting A, which was never pressed, keeps H
    // sounding because H is still in the down set.
    press ('H');
    press ('H');
    keyboard.keyPressed ('h');
    lift ('A');                                  // another key's state change
    EXPECT_EQ (midi.take(), Notes { "on 69" });

    // A held octave key shifts once, however often it repeats.
    press ('X');
    press ('X');
    EXPECT_EQ (keyboard.getOctave(), 1);
    lift ('X');

    lift ('H');
    press ('H');                                 // a new press after the release plays again
    // H's release stops 69, the note its press started before the octave rose, and the new press
    // plays 69 + 12 = 81.
    EXPECT_EQ (midi.take(), (Notes { "off 69", "on 81" }));
}

TEST_F (ComputerKeyboardTest, KeyUpStopsTheNoteItsPressStartedEvenAfterAnOctaveChange)
{
    press ('A');                                 // C4
    press ('G');                                 // G4
    tap ('X');                                   // A and G stay down
    EXPECT_EQ (midi.take(), (Notes { "on 60", "on 67" }));

    lift ('G');
    // G was pressed at octave 0, so its release stops 67 even though the octave is now 1.
    EXPECT_EQ (midi.take(), Notes { "off 67" });
    EXPECT_TRUE (keyboard.isHeld ('A'));
    EXPECT_FALSE (keyboard.isHeld ('G'));

    // Two octaves down K names C4, which A still holds: one note, started once,
    // stopped when the last of the two keys goes up.
    tap ('Z', 2);
    // From octave 1, two Z taps reach octave -1, where K is 72 - 12 = 60: the note A already
    // holds, so no note-on follows.
    press ('K');
    EXPECT_TRUE (midi.take().empty());
    lift ('A');
    EXPECT_TRUE (midi.take().empty());
    lift ('K');
    EXPECT_EQ (midi.take(), Notes { "off 60" });
}

TEST_F (ComputerKeyboardTest, ReleaseAllStopsEveryHeldNoteOnce)
{
    for (int key : { 'A', 'E', 'G', 'Z' })
        press (key);
    midi.take();

    keyboard.releaseAll();   // focus lost, window minimised or closing: keys may still be down
    auto released = midi.take();
    // Releases come in no stated order, so they are sorted; Z is an octave key and held no note.
    std::sort (released.begin(), released.end());
    EXPECT_EQ (released, (Notes { "off 60", "off 63", "off 67" }));
    EXPECT_FALSE (keyboard.isHeld ('Z'));

    keyboard.releaseAll();
    // A second call finds nothing held and sends no duplicate note-off.
    EXPECT_TRUE (midi.take().empty());
}

TEST_F (ComputerKeyboardTest, CAndVStepTheVelocityOfLaterNotesWithinOneTo127)
{
    // Velocity moves in steps of 9 and is clamped to 1..127. 100 - 9 × 11 = 1, 100 + 9 × 3 = 127,
    // and from 1 one step up gives 10.
    struct Case { const char* name; int downTaps; int upTaps; int velocity; };

    // Taps of C, then of V, from a fresh keyboard; then the velocity H plays with.
    const Case cases[] {
        { "untouched", 0, 0, 100 },
        { "one step down", 1, 0, 91 },
        { "eleven steps down reach 1", 11, 0, 1 },
        { "further down stays at 1", 20, 0, 1 },
        { "three steps up reach 127", 0, 3, 127 },
        { "further up stays at 127", 0, 10, 127 },
        { "up again from the bottom", 20, 1, 10 },
    };

    for (const auto& c : cases)
    {
        MidiRecorder recorder;
        ComputerKeyboard fresh { recorder };
        std::vector<int> told;
        // Called once per tap even at a limit: twenty taps down give twenty calls although the
        // value stops at 1.
        fresh.onVelocityChange = [&told] (int v) { told.push_back (v); };

        for (int i = 0; i < c.downTaps + c.upTaps; ++i)
        {
            EXPECT_TRUE (fresh.keyPressed (i < c.downTaps ? 'c' : 'V')) << c.name;
            // The second press, in the other case, counts as a repeat of the held key.
            EXPECT_TRUE (fresh.keyPressed (i < c.downTaps ? 'C' : 'v')) << c.name << ": key repeat steps once";
            fresh.releaseAll();
        }

        EXPECT_TRUE (recorder.messages.empty()) << c.name << ": velocity keys play nothing";
        EXPECT_EQ ((int) told.size(), c.downTaps + c.upTaps) << c.name;
        EXPECT_EQ (fresh.getVelocity(), c.velocity) << c.name;

        // H then plays one note-on carrying the stepped velocity.
        fresh.keyPressed ('h');
        ASSERT_EQ (recorder.messages.size(), 1u) << c.name;
        EXPECT_EQ (recorder.messages[0].getVelocity(), c.velocity) << c.name;
    }
}
