// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ProbeVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
    using testrig::SynthRig;

    constexpr int note = 60;

    /** First position at which oscillator 0 has no busy voice, rendering one sample at
        a time from the rig's current position; -1 if it stays busy. */
    int renderUntilFree (SynthRig& rig, int maxSamples)
    {
        int freedAt = -1;
        rig.renderEachSample (maxSamples, [&] (int position, float)
        {
            if (freedAt < 0 && ! rig.oscillatorBusy (0))
                freedAt = position;
        });
        return freedAt;
    }
}

TEST (Envelope, AttackAndReleaseLastTheirTimesInSamplesOfTheDeviceRate)
{
    // Defaults: attack 0.1 s, release 0.1 s. A constant waveshape shows the envelope.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        SynthRig rig (rate);
        testrig::installProbe (rig);
        SynthRig::settle (*rig.audio.aSustain, 0.5f); // a peak to find at the end of the attack
        rig.noteOn (0, note);

        const auto out = rig.render ((int) (0.3 * rate)); // attack, decay, then sustain
        const auto peak = std::max_element (out.begin(), out.end()) - out.begin();
        EXPECT_NEAR ((double) peak + 1.0, 0.1 * rate, 2.0);

        // Released from the sustain level, the voice is free 0.1 s later.
        rig.noteOff (rig.getPosition(), note);
        const int releaseStart = rig.getPosition();
        const int freedAt = renderUntilFree (rig, (int) (0.2 * rate));
        EXPECT_NEAR (freedAt - releaseStart, 0.1 * rate, 2.0);
    }
}

TEST (Envelope, RetriggerContinuesFromTheCurrentLevelAndAttacksTowardsFull)
{
    // A sounding voice gets a new note either by being stolen (the synthesiser stops it
    // first) or, once a reset has freed it mid-note, by a plain start with no stop.
    for (const bool stolen : { true, false })
    {
        SCOPED_TRACE (stolen ? "stolen" : "started while sounding");
        SynthRig rig;
        auto& probe = testrig::installProbe (rig); // one voice: a second note must reuse it
        SynthRig::settle (*rig.audio.aSustain, 0.5f);
        rig.noteOn (0, note);

        auto out = rig.render (20000);
        if (stolen)
            rig.noteOn (20000, note + 4);
        else
            probe.startNote (note + 4, 1.0f, nullptr, 8192);

        const auto after = rig.render (10000);
        out.insert (out.end(), after.begin(), after.end());

        const float level = rig.audio.oscLevel[0]->smoothed;
        const float attackStep = level / 4410.0f;
        float largestJump = 0.0f;
        for (size_t i = 19900; i < 20100; ++i)
            largestJump = std::max (largestJump, std::abs (out[i] - out[i - 1]));

        EXPECT_NEAR (out[19999], 0.5f * level, 1.0e-4f);
        EXPECT_LE (largestJump, 1.5f * attackStep);
        EXPECT_NEAR (*std::max_element (out.begin() + 20000, out.end()), level, 1.0e-4f);
    }
}

TEST (Envelope, ZeroSustainFreesTheVoiceAtTheEndOfTheDecayWithTheKeyDown)
{
    SynthRig rig;
    testrig::installProbe (rig);
    SynthRig::settle (*rig.audio.aSustain, 0.0f);
    rig.noteOn (0, note);

    EXPECT_NEAR (renderUntilFree (rig, 10000), 4410 + 4410, 2);
}

TEST (Envelope, AStoppedVoiceIsFreedOnItsFirstSilentSampleAndAddsNothingAfter)
{
    SynthRig rig;
    testrig::installProbe (rig);
    rig.noteOn (0, note);
    rig.noteOff (6000, note);

    constexpr int blockSize = 512;
    const auto out = rig.render (6000 + 4410 + 2 * blockSize, blockSize);

    // The envelope reaches 0 about 4410 samples after the key-off, inside a block. That
    // sample still carries the filter's memory; everything after it in the block is 0.
    int lastSounding = 6000;
    while (out[(size_t) lastSounding + 1] != 0.0f)
        ++lastSounding;

    EXPECT_NEAR (lastSounding, 6000 + 4410, 2);
    const int blockEnd = (lastSounding / blockSize + 1) * blockSize;
    ASSERT_GT (blockEnd - lastSounding, 8) << "the release should end well inside a block";

    for (int i = lastSounding + 1; i < blockEnd; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << "sample " << i;

    EXPECT_FALSE (rig.oscillatorBusy (0));
}

TEST (Envelope, AReleaseStartedAboveALowSustainEndsInTheReleaseTime)
{
    // With the sustain turned down the key is often let go during the decay. The release
    // must still end in its own time; read against the sustain level it would crawl
    // (sustain 0.001: about 80 s) or, at 0, never end and hold the voice for good.
    for (const float sustain : { 0.001f, 0.0f })
    {
        SCOPED_TRACE (sustain);
        SynthRig rig;
        testrig::installProbe (rig);
        SynthRig::settle (*rig.audio.aSustain, sustain);
        SynthRig::settle (*rig.audio.aDecay, 1.0f);
        rig.noteOn (0, note);
        rig.noteOff (6000, note); // 0.1 s into a 1 s decay

        rig.render (6000);
        EXPECT_NEAR (renderUntilFree (rig, 44100) - 6000, 4410, 2);
    }
}

TEST (Envelope, BrokenEnvelopeSettingsStillGiveAFiniteNoteThatEnds)
{
    // Only a damaged preset can carry these.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; FloatParameter* Audio::* parameter; float value; };
    const Case cases[] = {
        { "attack 0", &Audio::aAttack, 0.0f },      { "attack NaN", &Audio::aAttack, nan },
        { "decay -1", &Audio::aDecay, -1.0f },      { "sustain NaN", &Audio::aSustain, nan },
        { "sustain -0.5", &Audio::aSustain, -0.5f }, { "release -1", &Audio::aRelease, -1.0f },
        { "release NaN", &Audio::aRelease, nan },   { "release infinite", &Audio::aRelease, std::numeric_limits<float>::infinity() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthRig rig;
        testrig::installProbe (rig);
        SynthRig::settle (*(rig.audio.*c.parameter), c.value);
        rig.noteOn (0, note);
        rig.noteOff (10000, note);

        for (const float sample : rig.render (10000))
            ASSERT_TRUE (std::isfinite (sample));

        EXPECT_GE (renderUntilFree (rig, 10000), 0) << "the note never ended";
    }
}
