// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

// Default settings throughout unless a case says otherwise: 44100 Hz, 120 BPM,
// resolution 8 (a step is 11025 samples, a cycle 88200), gate 0.5 (a note-off comes
// 5512 samples after the start of the block that follows its note-on), no swing,
// fixed velocity 127, all steps on, pattern "Ascending".

namespace
{
    // MIDI note numbers, used both to press keys and to name the notes in the expected output.
    constexpr int C = 60, D = 62, E = 64, G = 67;

    /** One event the arpeggiator wrote, at its sample time counted from the first block. */
    struct Written
    {
        // Absolute sample time: the start of the block (elapsed) plus the event's position inside
        // it.
        juce::int64 time;
        // The raw first MIDI byte, channel included, so a channel-1 note-on is 0x90 and a
        // channel-1 note-off is 0x80.
        int status;
        int note;
        int velocity;

        // The order is time first, then status, note and velocity. Two events at the same sample
        // therefore sort note-off (0x80) before note-on (0x90), and then by note.
        auto key() const { return std::tie (time, status, note, velocity); }
        // Equality and ordering share key(), so sorting both vectors makes EXPECT_EQ independent
        // of the order in which events were written.
        bool operator== (const Written& other) const { return key() == other.key(); }
        bool operator< (const Written& other) const { return key() < other.key(); }
    };

    std::ostream& operator<< (std::ostream& os, const Written& w)
    {
        // Used by gtest to print mismatches; any status other than 0x90 or 0x80, such as a
        // controller's 0xb0, prints as its number.
        return os << (w.status == 0x90 ? "on " : w.status == 0x80 ? "off " : "status " + std::to_string (w.status) + " ")
                  << w.note << " v" << w.velocity << " @" << w.time;
    }

    // Defaults to 127 because fixed velocity 127 is the arpeggiator's default.
    Written on (juce::int64 time, int note, int velocity = 127) { return { time, 0x90, note, velocity }; }
    // Expected note-offs always carry velocity 0.
    Written off (juce::int64 time, int note) { return { time, 0x80, note, 0 }; }

    class StepRecorder : public Arpeggiator::Listener
    {
    public:
        // Keeps every step index passed to shouldFlash, in call order.
        void shouldFlash (int step) override { steps.push_back (step); }
        std::vector<int> steps;
    };

    /** Drives the engine's arpeggiator block by block, as the audio callback does. */
    class ArpeggiatorRun
    {
    public:
        // The recorder is attached for the whole life of the run.
        ArpeggiatorRun() { arpeggiator.setListener (&flashes); }
        // Members are destroyed after this body and in reverse order, so flashes dies before
        // audio. Detaching here keeps the arpeggiator from holding a pointer to a destroyed
        // listener.
        ~ArpeggiatorRun() { arpeggiator.setListener (nullptr); }

        // Writes both target and smoothed, so the value holds from the first block whichever of
        // the two the arpeggiator reads.
        static void set (IntParameter* p, int v)     { p->target = v; p->smoothed = v; }
        static void set (FloatParameter* p, float v) { p->target = v; p->smoothed = v; }

        // Queues the note-on in input, to be delivered in the next block that runBlocks renders.
        void keyDown (int position, int note, int velocity = 100, int channel = 1)
        {
            input.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), position);
        }

        // Always channel 1, whatever channel the key went down on.
        void keyUp (int position, int note)
        {
            input.addEvent (juce::MidiMessage::noteOff (1, note), position);
        }

        // beforeBlock receives the member block, which counts across calls, so scenes schedule
        // their actions by absolute block index rather than by index within this call.
        void runBlocks (int count, int blockLength,
                        const std::function<void (ArpeggiatorRun&, int block)>& beforeBlock = {})
        {
            juce::AudioBuffer<float> buffer (2, blockLength);

            for (int i = 0; i < count; ++i, ++block)
            {
                if (beforeBlock)
                    beforeBlock (*this, block);

                // Queued keys are copied into this block's buffer and then cleared, so each is
                // delivered exactly once. The expected lists never contain key events, so
                // fillBuffer must take the keys out of the buffer it hands back.
                juce::MidiBuffer midi (input);
                input.clear();
                arpeggiator.fillBuffer (buffer, midi);
                // Recorded before elapsed advances, so times are the block start plus the
                // position.
                record (midi);
                elapsed += blockLength;
            }
        }

        // Also called directly on buffers filled outside runBlocks, stamping them with the current
        // elapsed.
        void record (const juce::MidiBuffer& midi)
        {
            for (const auto event : midi)
                written.push_back ({ elapsed + event.samplePosition, event.data[0], event.data[1], event.data[2] });
        }

        // Returns a sorted copy so that written stays in the order it was produced.
        std::vector<Written> sortedOutput() const
        {
            auto sorted = written;
            std::sort (sorted.begin(), sorted.end());
            return sorted;
        }

        Audio audio;
        // Declared after audio, so this reference is bound only once audio is constructed.
        Arpeggiator& arpeggiator = audio.arpeggiator;
        StepRecorder flashes;
        juce::MidiBuffer input;
        std::vector<Written> written;
        // Sample time of the start of the next block.
        juce::int64 elapsed = 0;
        // Index of the next block, which is handed to beforeBlock.
        int block = 0;
    };

    // One case of the table: block length, number of blocks, actions taken before blocks, and the
    // expected events, which may be listed in any order.
    struct Scene
    {
        const char* name;
        int blockLength;
        int numBlocks;
        std::function<void (ArpeggiatorRun&, int block)> beforeBlock;
        std::vector<Written> expected;
    };

    // Keys land at positions 10, 20, 30 and so on, in the order given. The G, C, E scene shows
    // that the ascending order ignores the press order.
    void pressChord (ArpeggiatorRun& run, std::initializer_list<int> notes)
    {
        int position = 0;
        for (int note : notes)
            run.keyDown (position += 10, note);
    }

    // In the 441-sample scene, 200 blocks end exactly at 88200, one whole cycle.
    const Scene scenes[] =
    {
        { "first note one step after the block in which the first key arrives", 512, 60,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0) r.audio.arpeggiatorVelocityState->set (false);
              // Block 3 starts at 1536, so the key arrives at 1636. The first note comes at 1536 +
              // 11025 = 12561, one step after the block start rather than after the key. That note
              // ends at the start of block 25 (12800) + 5512 = 18312. The next note comes at 12561
              // + 11025 = 23586.
              if (block == 3) r.keyDown (100, C, 90); // the idle clock has run 1536 samples by now
          },
          { on (12561, C, 90), off (18312, C), on (23586, C, 90), off (29576, C) } },

        { "C-E-G ascending; a block ending on the cycle boundary starts the next cycle cleanly", 441, 230,
          [] (ArpeggiatorRun& r, int block) { if (block == 0) pressChord (r, { G, C, E }); },
          { on (11025, C), off (16537, C), on (22050, E), off (27562, E), on (33075, G), off (38587, G),
            on (44100, C), off (49612, C), on (55125, E), off (60637, E), on (66150, G), off (71662, G),
            on (77175, C), off (82687, C), on (88200, E), off (93712, E), on (99225, G) } },

        { "C-E-G descending across the cycle boundary", 512, 200,
          [] (ArpeggiatorRun& r, int block)
          {
              // Pattern 2 plays G, E, C. The G at 11025 falls in block 21, so its note-off is
              // 11264 + 5512 = 16776.
              if (block == 0) { ArpeggiatorRun::set (r.audio.arpeggiatorPattern, 2); pressChord (r, { C, E, G }); }
          },
          { on (11025, G), off (16776, G), on (22050, E), off (28040, E), on (33075, C), off (38792, C),
            on (44100, G), off (50056, G), on (55125, E), off (60808, E), on (66150, C), off (72072, C),
            on (77175, G), off (82824, G), on (88200, E), off (94088, E), on (99225, C) } },

        { "one note sounds on every step", 512, 200,
          [] (ArpeggiatorRun& r, int block) { if (block == 0) r.keyDown (0, D); },
          { on (11025, D), off (16776, D), on (22050, D), off (28040, D), on (33075, D), off (38792, D),
            on (44100, D), off (50056, D), on (55125, D), off (60808, D), on (66150, D), off (72072, D),
            on (77175, D), off (82824, D), on (88200, D), off (94088, D), on (99225, D) } },

        { "an inactive third step writes nothing and the pattern carries on where it was", 512, 100,
          [] (ArpeggiatorRun& r, int block)
          {
              // Step 2, at 33075, stays silent, and G, which was next, sounds at step 3.
              if (block == 0) { r.audio.beatActive[2]->set (false); pressChord (r, { C, E, G }); }
          },
          { on (11025, C), off (16776, C), on (22050, E), off (28040, E), on (44100, G), off (50056, G) } },

        { "all steps off: only owed note-offs; the step index keeps cycling", 512, 300,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0)
              {
                  for (auto* step : r.audio.beatActive)
                      step->set (false);
                  pressChord (r, { C, E });
              }
              if (block == 10)  r.keyUp (50, E);          // owes a note-off for E, 5512 on from this block
              // The first note after re-enabling comes at 88200 + 55125 = 143325. It is C, because
              // E was released. Its note-off follows at 143360 + 5512 = 148872.
              if (block == 259)                            // 44408 into the second cycle: step 4 is next
                  for (auto* step : r.audio.beatActive)
                      step->set (true);
          },
          { off (10632, E), on (143325, C), off (148872, C) } },

        { "positive swing delays the odd steps", 512, 100,
          [] (ArpeggiatorRun& r, int block)
          {
              // E is due at 22050 + 4134 = 26184, and its note-off at the start of block 52
              // (26624) + 5512 = 32136. The even steps stay on the grid.
              if (block == 0) { ArpeggiatorRun::set (r.audio.arpeggiatorSwing, 100); pressChord (r, { C, E }); }
          },
          { on (11025, C), off (16776, C), on (26184, E), off (32136, E), on (33075, C), off (38792, C),
            on (48234, E) } },

        { "negative swing: an odd step already due is written at position 0", 10000, 6,
          [] (ArpeggiatorRun& r, int block)
          {
              // With blocks of 10000, the odd steps land at the block starts 20000 and 40000. Each
              // note-off comes 5512 after the next block's start, for example 25512 for the C at
              // 11025.
              if (block == 0) { ArpeggiatorRun::set (r.audio.arpeggiatorSwing, -100); pressChord (r, { C, E }); }
          },
          { on (11025, C), on (20000, E), off (25512, C), on (33075, C), off (35512, E), on (40000, E),
            off (45512, C), on (55125, C), off (55512, E) } },

        { "fixed velocity 0 writes note-ons with velocity 0", 512, 40,
          [] (ArpeggiatorRun& r, int block)
          {
              // The note-on keeps status 0x90, so it cannot be mistaken for the 0x80 note-off in
              // the comparison.
              if (block == 0) { ArpeggiatorRun::set (r.audio.arpeggiatorVelocity, 0); r.keyDown (0, C, 100); }
          },
          { on (11025, C, 0), off (16776, C) } },

        { "played velocities when the fixed velocity is off", 512, 50,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0)
              {
                  r.audio.arpeggiatorVelocityState->set (false);
                  r.keyDown (0, C, 90);
                  // 50 blocks end at 25600, before E's note-off, which would fall at 22528 + 5512
                  // = 28040.
                  r.keyDown (5, E, 33);
              }
          },
          { on (11025, C, 90), off (16776, C), on (22050, E, 33) } },

        { "releasing every key flushes all owed note-offs; the next key restarts the cycle", 512, 70,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0)  pressChord (r, { C, E });
              // Both note-offs come at 11776 + 5512 = 17288, including one for E, which never
              // sounded.
              if (block == 23) { r.keyUp (50, C); r.keyUp (60, E); }   // block starts at 11776
              // G sounds at 20480 + 11025 = 31505, one step after its block, as at the very start.
              if (block == 40) r.keyDown (0, G);                        // block starts at 20480
          },
          { on (11025, C), off (17288, C), off (17288, E), on (31505, G) } },

        { "pattern change right after a note: the new order starts at its first entry", 512, 120,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0) pressChord (r, { C, E, G });
              if (block == 44) // E has just sounded at 22050
              {
                  ArpeggiatorRun::set (r.audio.arpeggiatorPattern, 2);
                  // The same flag the panel raises with a pattern change, so the order is rebuilt
                  // at the next step.
                  r.arpeggiator.notesChanged = true;
              }
          },
          { on (11025, C), off (16776, C), on (22050, E), off (28040, E), on (33075, G), off (38792, G),
            on (44100, E), off (50056, E), on (55125, C), off (60808, C) } },

        { "pattern change right after a note: its first entry is skipped when it was just played", 512, 120,
          [] (ArpeggiatorRun& r, int block)
          {
              if (block == 0) pressChord (r, { C, E, G });
              // Both scenes expect the same output. Here descending's first entry G was just
              // played, so E follows at 44100.
              if (block == 65) // G has just sounded at 33075
              {
                  ArpeggiatorRun::set (r.audio.arpeggiatorPattern, 2);
                  r.arpeggiator.notesChanged = true;
              }
          },
          { on (11025, C), off (16776, C), on (22050, E), off (28040, E), on (33075, G), off (38792, G),
            on (44100, E), off (50056, E), on (55125, C), off (60808, C) } },
    };
}

TEST (Arpeggiator, WritesNotesAtExactSamplePositions)
{
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.name);
        // A fresh run for every scene, so no state carries over from the previous one.
        ArpeggiatorRun run;
        run.runBlocks (scene.numBlocks, scene.blockLength, scene.beforeBlock);

        // Sorted the same way as sortedOutput, so that only contents are compared.
        auto expected = scene.expected;
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (run.sortedOutput(), expected);
    }
}

TEST (Arpeggiator, StepClockFollowsTempoResolutionAndSwing)
{
    // 120 BPM, resolution 8, swing 100 at 44100 Hz: a step of 11025 samples and a swing
    // of 4134 (0.375 of a step, truncated), so step 1 comes at 22050 + 4134.
    ArpeggiatorRun run;
    ArpeggiatorRun::set (run.audio.arpeggiatorSwing, 100);
    run.keyDown (0, C);
    run.keyDown (1, E);
    run.runBlocks (60, 512);

    EXPECT_EQ (run.sortedOutput(), (std::vector<Written> { on (11025, C), off (16776, C), on (26184, E) }));

    // Triplet resolution 12 at 48000 Hz and 100 BPM: a beat of 28800 samples, a step of
    // 9600 (note-off 4800 after the next block start), swing 50: 0.5 * 28800 / 8 = 1800.
    ArpeggiatorRun triplets;
    // deviceSampleRate is a FloatParameter, so the float overload of set is chosen.
    ArpeggiatorRun::set (triplets.audio.deviceSampleRate, 48000.0f);
    ArpeggiatorRun::set (triplets.audio.arpeggiatorBPM, 100);
    ArpeggiatorRun::set (triplets.audio.arpeggiatorResolution, 12);
    ArpeggiatorRun::set (triplets.audio.arpeggiatorSwing, 50);
    triplets.keyDown (0, C);
    triplets.runBlocks (45, 512);

    // The C at 9600 ends at the start of block 19 (9728) + 4800 = 14528. The next step comes at 2
    // × 9600 + 1800 = 21000.
    EXPECT_EQ (triplets.sortedOutput(), (std::vector<Written> { on (9600, C), off (14528, C), on (21000, C) }));
}

TEST (Arpeggiator, TwoNotesInRandomOrderStrictlyAlternate)
{
    ArpeggiatorRun run;
    // Pattern 3 chooses notes at random, so only timing and alternation are checked.
    ArpeggiatorRun::set (run.audio.arpeggiatorPattern, 3);
    run.keyDown (0, C);
    run.keyDown (0, E);
    run.runBlocks (600, 512); // a little over three cycles

    std::vector<Written> noteOns;
    for (const auto& w : run.sortedOutput())
        if (w.status == 0x90)
            noteOns.push_back (w);

    // 600 × 512 = 307200 samples hold 27 full steps of 11025.
    ASSERT_EQ (noteOns.size(), 27u);

    for (size_t i = 0; i < noteOns.size(); ++i)
    {
        EXPECT_EQ (noteOns[i].time, (juce::int64) (i + 1) * 11025);
        EXPECT_TRUE (noteOns[i].note == C || noteOns[i].note == E);

        if (i > 0)
        {
            // With only two keys, this shows the random pattern never repeats a note.
            EXPECT_NE (noteOns[i].note, noteOns[i - 1].note) << "at note-on " << i;
        }
    }
}

TEST (Arpeggiator, ListenerHearsTheStepOfEveryNote)
{
    ArpeggiatorRun run;
    run.audio.beatActive[2]->set (false);
    run.keyDown (0, C);
    run.keyDown (0, E);
    run.runBlocks (200, 512);

    // 200 blocks hold nine steps, 0 to 7 and then 0 again. Silent step 2 is not reported.
    EXPECT_EQ (run.flashes.steps, (std::vector<int> { 0, 1, 3, 4, 5, 6, 7, 0 }));
}

TEST (Arpeggiator, HandleExceptionSilencesAndForgetsEveryKnownNote)
{
    ArpeggiatorRun run;
    run.keyDown (0, C);
    run.keyDown (0, E);
    run.runBlocks (25, 512); // C sounds at 11025, E is held

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 7); // the caller's own events stay
    // Called with 25 × 512 = 12800 elapsed, before C's owed note-off at 16776.
    run.arpeggiator.handleException (midi);
    run.record (midi);

    // Both note-offs land at position 0 of the buffer, including one for E, which was held but
    // never sounded.
    const std::vector<Written> expected { on (11025, C), { run.elapsed + 7, 0xb0, 1, 64 },
                                          off (run.elapsed, C), off (run.elapsed, E) };
    auto sortedExpected = expected;
    std::sort (sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ (run.sortedOutput(), sortedExpected);

    // Nothing is left to play or to release.
    run.written.clear();
    // Neither the owed note-off nor any new step appears, although C and E were never released.
    run.runBlocks (200, 512);
    EXPECT_TRUE (run.written.empty());
}

TEST (Arpeggiator, LatchCapturesTheKeysOfOneChordAndTheNextChordReplacesIt)
{
    ArpeggiatorRun run;
    run.audio.arpeggiatorLatchState->set (true);

    // The first chord in latch mode: E opens it; C comes well within 250 ms, in a later
    // block, and joins it. Releasing both changes nothing.
    run.keyDown (0, E);
    run.runBlocks (1, 512);
    run.keyDown (0, C);
    run.runBlocks (1, 512);
    run.keyUp (0, C);
    run.keyUp (0, E);
    run.runBlocks (48, 512); // up to 25600

    // The chord window is timed in wall-clock time, not in samples, so the test really waits.
    juce::Thread::sleep (300);

    // After the window a new key replaces the chord; the pending step plays it.
    run.keyDown (0, G);
    run.runBlocks (40, 512);  // up to 46080

    EXPECT_EQ (run.sortedOutput(), (std::vector<Written> { on (11025, C), off (16776, C), on (22050, E),
                                                           off (28040, E), on (33075, G), off (38792, G),
                                                           on (44100, G) }));

    // Switching latch off silences the latched note; C and E are long forgotten.
    juce::MidiBuffer midi;
    run.arpeggiator.handleException (midi);
    // Exactly one event: only G is still known.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto event = *midi.begin();
    EXPECT_EQ (event.getMessage().getNoteNumber(), G);
    EXPECT_TRUE (event.getMessage().isNoteOff());
    EXPECT_EQ (event.samplePosition, 0);
}

TEST (Arpeggiator, KeysHeldWhenLatchIsSwitchedOnPlayOnUntilTheNextChord)
{
    ArpeggiatorRun run;
    run.runBlocks (100, 512, [] (ArpeggiatorRun& r, int block)
    {
        if (block == 0) pressChord (r, { C, E });     // C sounds at 11025, E is taken next
        if (block == 25)                               // LATCH on, then the keys come up
        {
            r.audio.arpeggiatorLatchState->set (true);
            // Set by hand, so the next key starts a new chord.
            r.arpeggiator.chordArmed = true;
            r.keyUp (0, C);
            r.keyUp (0, E);
        }
        if (block == 26) r.arpeggiator.notesChanged = true; // a pattern change moves them into the latch
        if (block == 70) r.keyDown (0, G);                  // 35840: a new chord replaces them
    });

    // The rebuild replaces the pending E by the pattern's first entry, C.
    EXPECT_EQ (run.sortedOutput(), (std::vector<Written> { on (11025, C), off (16776, C), on (22050, C),
                                                           off (28040, C), on (33075, E), off (38792, E),
                                                           on (44100, G), off (50056, G) }));
}

TEST (Arpeggiator, CaptureTimerClosesTheChordWindow)
{
    ArpeggiatorRun run;
    run.audio.arpeggiatorLatchState->set (true);

    run.keyDown (0, C);
    run.runBlocks (1, 512);
    // Closing the window makes E start a new chord instead of joining C, so only E plays from the
    // cycle that C started.
    run.arpeggiator.timerCallback(); // the message thread closes the window early
    run.keyDown (0, E);
    run.runBlocks (60, 512);

    EXPECT_EQ (run.sortedOutput(), (std::vector<Written> { on (11025, E), off (16776, E), on (22050, E),
                                                           off (28040, E) }));
}

TEST (Arpeggiator, ResetReturnsToIdleWithoutWritingMidi)
{
    ArpeggiatorRun run;
    run.keyDown (0, C);
    run.runBlocks (30, 512); // C sounds at 11025; its note-off is still owed

    // Reset while C's note-off, due at 16776, is still owed at 15360.
    run.arpeggiator.reset();
    run.written.clear();
    run.runBlocks (100, 512);
    EXPECT_TRUE (run.written.empty());

    // The next key starts a fresh cycle one step after its block.
    run.keyDown (0, D);
    const auto start = run.elapsed;
    run.runBlocks (25, 512);
    // 25 blocks are 12800 samples, which ends before D's note-off at 11264 + 5512 after start.
    EXPECT_EQ (run.sortedOutput(), (std::vector<Written> { on (start + 11025, D) }));
}

TEST (Arpeggiator, MalformedInputIsIgnored)
{
    ArpeggiatorRun run;
    const juce::uint8 noteAbove127[] = { 0x90, 200, 100 };
    const juce::uint8 shortNoteOn[] = { 0x90, 60 };
    // Note number 200 is out of range, and the note-on is one byte short.
    run.input.addEvent (noteAbove127, 3, 0);
    run.input.addEvent (shortNoteOn, 2, 0);
    run.input.addEvent (juce::MidiMessage::createSysExMessage ("0123456789abcdef", 16), 3);
    run.runBlocks (100, 512);

    // The check is on the whole buffer, so these events must also be removed from it, not merely
    // left unplayed.
    EXPECT_TRUE (run.written.empty());
}
