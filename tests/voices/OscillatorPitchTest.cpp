// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    using testrig::SynthRig;

    // MIDI note 69 is A4, 440 Hz.
    constexpr int a4 = 69;
}

TEST (OscillatorPitch, A4SoundsAt440HzAtEveryDeviceRate)
{
    // Indexed by waveshape 0 to 2, the pitched shapes this test loops over.
    const char* names[] = { "sine", "square", "saw" };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int waveshape = 0; waveshape < 3; ++waveshape)
        {
            SCOPED_TRACE (juce::String (names[waveshape]) + " at " + juce::String (rate));
            SynthRig rig (rate);
            rig.audio.setWaveshape (0, waveshape);
            rig.soloOscillator (0);
            rig.noteOn (0, a4);

            // One second is rendered, and the measurement skips the first fifth (8820 samples at
            // 44.1 kHz) so the note's onset does not count. The result must be within 0.05 Hz of
            // 440.
            const auto out = rig.render ((int) rate);
            EXPECT_NEAR (testrig::measureFrequency (out, out.size() / 5, out.size(), rate), 440.0, 0.05);
        }
    }
}

TEST (OscillatorPitch, ANoteSoundingAcrossADeviceRateChangeKeepsItsPitch)
{
    // The device restarts at another rate while a note sounds; the synthesiser releases
    // it, and the long release tail must stay at 440 Hz.
    const char* names[] = { "sine", "square", "saw" };

    for (int waveshape = 0; waveshape < 3; ++waveshape)
    {
        SCOPED_TRACE (names[waveshape]);
        SynthRig rig (44100.0);
        rig.audio.setWaveshape (0, waveshape);
        rig.soloOscillator (0);
        // A 5 s release keeps the tail sounding through the full 48000 samples rendered after the
        // restart.
        SynthRig::settle (*rig.audio.aRelease, 5.0f);
        rig.noteOn (0, a4);
        rig.render (8192);

        rig.restartDevice (48000.0);

        const auto tail = rig.render (48000);
        // The measurement is taken at the new rate, from sample 512 on.
        EXPECT_NEAR (testrig::measureFrequency (tail, 512, tail.size(), 48000.0), 440.0, 0.05);
    }
}

TEST (OscillatorPitch, OctaveShiftAndDetuneScaleTheNoteAndRetuneAHeldNote)
{
    constexpr double rate = 44100.0;
    constexpr int a6 = 93; // 1760 Hz: plenty of periods even three octaves down
    SynthRig rig (rate);
    rig.soloOscillator (0);
    SynthRig::settle (*rig.audio.octaveShift[0], -3);
    SynthRig::settle (*rig.audio.detuneAmount[0], 120);
    rig.noteOn (0, a6);

    const auto shifted = rig.render (44100);
    // 1760 Hz × 2^-3 × 2^(120/1200) = 220 × 2^0.1 ≈ 235.8 Hz. The check compares the ratio with 1
    // so the tolerance is relative.
    const double expected = 1760.0 * std::pow (2.0, -3.0) * std::pow (2.0, 120.0 / 1200.0);
    EXPECT_NEAR (testrig::measureFrequency (shifted, 8820, shifted.size(), rate) / expected, 1.0, 1.0e-4);

    // Moving both back during the held note retunes it from the next block on.
    rig.audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::octaveShift1, 0));
    // The ParameterIds ending in 1 must address the oscillator set through index 0 above, or the
    // note would not return to 1760 Hz.
    rig.audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::detuneAmount1, 0));
    const auto retuned = rig.render (22050);
    // Starting at sample 512 skips the block in which the queued changes arrive.
    EXPECT_NEAR (testrig::measureFrequency (retuned, 512, retuned.size(), rate), 1760.0, 0.05);
}

TEST (OscillatorPitch, NoiseIgnoresNoteOctaveAndDetune)
{
    // Same draws from rand() give the same noise whatever pitch is asked for.
    struct Pitch { int note; int octave; int cents; };
    // The notes, octaves and detunes range from low to high.
    const Pitch pitches[] = { { 40, 0, 0 }, { 90, 2, 50 }, { 21, -3, -120 } };
    std::vector<float> reference;

    for (const auto& p : pitches)
    {
        SCOPED_TRACE ("note " + juce::String (p.note));
        SynthRig rig;
        rig.audio.setWaveshape (0, 3);
        rig.soloOscillator (0);
        SynthRig::settle (*rig.audio.octaveShift[0], p.octave);
        SynthRig::settle (*rig.audio.detuneAmount[0], p.cents);
        rig.noteOn (0, p.note);

        // The seed is reset after noteOn and just before rendering, so every pitch renders from
        // the same sequence of rand() draws.
        std::srand (1234);
        const auto out = rig.render (8192);

        if (reference.empty())
        {
            reference = out;
            // The first render becomes the reference, and it must not be silent, so later matches
            // cannot just be silence equal to silence.
            EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.05f);
        }
        else
        {
            // The whole buffer must match exactly, sample for sample.
            EXPECT_EQ (out, reference);
        }
    }
}
