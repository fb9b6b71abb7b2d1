// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// Whole-engine renders with the real sine voices: a note must end when it is released,
// never click, and sound once per note, whatever the block size and however the note
// arrives (with a preset reset, retriggered by the arpeggiator, at a block's edge).

namespace
{
    using testrig::SynthRig;

    constexpr int C = 60;

    void queue (SynthRig& rig, const ParameterChange& change)
    {
        ASSERT_TRUE (rig.audio.parameterQueue.push (change));
    }

    void arpeggiateOneKey (SynthRig& rig, int resolution, float gate)
    {
        queue (rig, ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
        SynthRig::settle (*rig.audio.arpeggiatorResolution, resolution);
        SynthRig::settle (*rig.audio.arpeggiatorGate, gate);
        rig.noteOn (0, C);
    }

    int busyVoices (SynthRig& rig, int k = 0)
    {
        int busy = 0;
        auto& synth = rig.audio.synthesisers[k];
        for (int i = 0; i < synth.getNumVoices(); ++i)
            busy += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return busy;
    }

    float largestStep (const std::vector<float>& out)
    {
        float largest = 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));
        return largest;
    }

    struct RenderCase
    {
        const char* name;
        int blockSize;
        std::function<void (SynthRig&)> setUp;
        int renderLength;                                    // samples in total
        std::function<void (SynthRig&, const std::vector<float>&)> check;
    };

    // Default settings otherwise: 44100 Hz, attack, decay and release 0.1 s (4410 samples).
    const RenderCase renderCases[] =
    {
        { "a preset reset in the block of a note-on: the note still ends at its release", 512,
          [] (SynthRig& rig)
          {
              queue (rig, ParameterChange::forBool (ParameterIds::resetRequest, true));
              rig.noteOn (0, C);
              rig.noteOff (10000, C);
          },
          10000 + 4410 + 8 * 512,
          [] (SynthRig& rig, const std::vector<float>& out)
          {
              EXPECT_GT (std::abs (out[5000]), 0.0f) << "the note never sounded";
              const auto firstSilent = out.begin() + 10000 + 4410 + 512;
              const auto drone = std::count_if (firstSilent, out.end(), [] (float s) { return s != 0.0f; });
              EXPECT_EQ (drone, 0) << "samples still sounding after the release";
              EXPECT_EQ (busyVoices (rig), 0);
          } },

        { "a preset reset while a note is released: the release is heard to its end, then silence", 64,
          [] (SynthRig& rig)
          {
              rig.noteOn (0, C);
              rig.noteOff (6000, C);
              rig.render (6000 + 1000, 64);
              queue (rig, ParameterChange::forBool (ParameterIds::resetRequest, true));
          },
          6000 + 1000 + 4410 + 1024, // the reset stops the voice again: a new 0.1 s release
          [] (SynthRig& rig, const std::vector<float>& out)
          {
              const auto sounding = std::count_if (out.begin(), out.end(), [] (float s) { return s != 0.0f; });
              EXPECT_GT (sounding, 0) << "the rest of the release was cut";
              EXPECT_EQ (busyVoices (rig), 0);
              EXPECT_EQ (rig.render (2048, 64), std::vector<float> (2048, 0.0f));
          } },

        { "one key arpeggiated, gate 1, sixteenths, long release, small blocks: no click", 100,
          [] (SynthRig& rig)
          {
              // With a 2 s release all eight voices are soon busy and each step steals
              // the oldest, retriggering it; blocks of 100 put some of those retriggers
              // and the previous note's note-off within one sub-block.
              SynthRig::settle (*rig.audio.aRelease, 2.0f);
              arpeggiateOneKey (rig, 16, 1.0f);
          },
          3 * 88200 / 2, // a cycle of sixteenths is 44100 samples: three cycles
          [] (SynthRig&, const std::vector<float>& out)
          {
              // A sine at C4 moves at most 2 pi f / rate of its amplitude per sample; a
              // voice dropping to 0 in one sample jumps by its whole amplitude.
              const float level = 1.0f / 3.0f;                   // default oscillator level
              const float slope = (float) (2.0 * juce::MathConstants<double>::pi * 261.63 / 44100.0);
              const float peak = *std::max_element (out.begin(), out.end());
              EXPECT_GT (peak, 0.5f * level);
              EXPECT_LT (largestStep (out), 2.0f * slope * peak);
          } },

        { "an arpeggiated note due exactly at the block's end starts one voice", 441,
          [] (SynthRig& rig) { arpeggiateOneKey (rig, 8, 0.5f); }, // steps of 11025 = 25 blocks
          11025, // the note is due at 11025, right after the last block
          [] (SynthRig& rig, const std::vector<float>&) { EXPECT_EQ (busyVoices (rig), 1); } },
    };
}

TEST (NoteLifecycle, RenderCases)
{
    for (const auto& c : renderCases)
    {
        SCOPED_TRACE (c.name);
        SynthRig rig;
        rig.soloOscillator (0);
        c.setUp (rig);
        std::vector<float> out;
        int freeButSounding = 0;

        while (rig.getPosition() < c.renderLength)
        {
            // A block before and after which the synthesiser counts every voice free
            // must be silent: nothing may sound behind its back.
            const bool busyBefore = busyVoices (rig) > 0;
            const auto block = rig.render (std::min (c.blockSize, c.renderLength - rig.getPosition()), c.blockSize);
            const bool silent = std::all_of (block.begin(), block.end(), [] (float s) { return s == 0.0f; });
            freeButSounding += (! busyBefore && busyVoices (rig) == 0 && ! silent) ? 1 : 0;
            out.insert (out.end(), block.begin(), block.end());
        }

        for (const float sample : out)
            ASSERT_TRUE (std::isfinite (sample));

        EXPECT_EQ (freeButSounding, 0) << "blocks in which only free voices sounded";

        c.check (rig, out);
    }
}
