// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"
#include "voices/NoiseSound.h"
#include "voices/NoiseVoice.h"
#include "voices/SawSound.h"
#include "voices/SawVoice.h"
#include "voices/SinSound.h"
#include "voices/SinVoice.h"
#include "voices/SquareSound.h"
#include "voices/SquareVoice.h"

#include <gtest/gtest.h>

#include <memory>

TEST (WaveshapeVoice, PlaysOnlyItsOwnSound)
{
    testrig::SynthRig rig;
    auto& audio = rig.audio;

    std::unique_ptr<BaseOscillator> voices[] = {
        std::make_unique<SinVoice> (audio, 0), std::make_unique<SquareVoice> (audio, 0),
        std::make_unique<SawVoice> (audio, 0), std::make_unique<NoiseVoice> (audio, 0),
    };

    juce::SynthesiserSound::Ptr sounds[] = { new SinSound(), new SquareSound(), new SawSound(), new NoiseSound() };

    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FALSE (voices[v]->canPlaySound (nullptr)) << "voice " << v;

        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (voices[v]->canPlaySound (sounds[s].get()), v == s) << "voice " << v << ", sound " << s;
    }
}

TEST (WaveshapeVoice, AChangeUnderAHeldNoteCrossesOverWithoutAClickAndTheNoteGoesOn)
{
    // The strip's voices are replaced while a key is held. The old voice fades out and a
    // voice of the new waveshape carries the note on from its envelope's level, so there
    // is no step in the output and the note sounds on, at its pitch, in the new shape.
    // A low-pass at 1 kHz keeps every waveshape smooth enough that a step stands out.
    constexpr double rate = 44100.0;
    constexpr int a2 = 45;                  // 110 Hz
    constexpr int changeAt = 22050;         // in the sustain, on a block boundary
    constexpr int length = 2 * 22050;
    constexpr int fade = (int) (OscillatorSynthesiser::voiceFadeSeconds * rate) + 1;
    const char* names[] = { "sine", "square", "saw" };

    auto play = [&] (int waveshape, int changeTo)
    {
        testrig::SynthRig rig (rate);
        rig.soloOscillator (0);
        testrig::SynthRig::settle (*rig.audio.filterCutoff, 1000);
        rig.audio.setWaveshape (0, waveshape);
        rig.noteOn (0, a2);
        auto out = rig.render (changeAt);

        if (changeTo >= 0)
            rig.audio.setWaveshape (0, changeTo);

        const auto after = rig.render (length - changeAt);
        out.insert (out.end(), after.begin(), after.end());

        // The note is still held by one voice of the new waveshape, and its key-up ends it.
        int holding = 0;
        for (int i = 0; i < rig.audio.synthesisers[0].getNumVoices(); ++i)
            holding += rig.audio.synthesisers[0].getVoice (i)->getCurrentlyPlayingNote() == a2 ? 1 : 0;
        EXPECT_EQ (holding, 1);

        rig.noteOff (rig.getPosition(), a2);
        rig.render (22050);
        EXPECT_FALSE (rig.oscillatorBusy (0)) << "the note hangs after its key-up";
        return out;
    };

    const std::pair<int, int> changes[] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 2 }, { 1, 0 } };

    for (auto [from, to] : changes)
    {
        SCOPED_TRACE (juce::String (names[from]) + " to " + names[to]);
        const auto changed = play (from, to);
        const auto oldShape = play (from, -1);
        const auto newShape = play (to, -1);

        // No click: the crossing is no rougher than either steady sound around it.
        const float steady = std::max (testrig::largestSecondDifference (changed, changeAt - 4000, changeAt - 1),
                                       testrig::largestSecondDifference (changed, changeAt + fade + 1, changeAt + fade + 4000));
        EXPECT_LE (testrig::largestSecondDifference (changed, changeAt - 1, changeAt + fade + 1), 1.2f * steady);

        // The note goes on at its pitch and with the new waveshape's level and shape.
        const std::size_t from2 = changeAt + 2 * fade, to2 = changed.size();
        EXPECT_NEAR (testrig::measureFrequency (changed, from2, to2, rate), 110.0, 0.05);

        const double heard = testrig::rms (changed, from2, to2);
        const double expected = testrig::rms (newShape, from2, to2);
        const double oldLevel = testrig::rms (oldShape, from2, to2);
        ASSERT_GT (std::abs (expected - oldLevel), 0.1 * expected) << "the two shapes must differ in level to tell them apart";
        EXPECT_NEAR (heard, expected, 0.02 * expected);
    }
}
