// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ProbeVoice.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using testrig::SynthRig;

    constexpr int note = 60;

    // Exact float equality on all five coefficients, so even a one-bit difference fails.
    bool sameCoefficients (const BiQuadFilter::Coefficients& a, const BiQuadFilter::Coefficients& b)
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    }

    // A fresh LPF on the same Audio, set to the cutoff, gives reference coefficients for the
    // voice's low-pass filter.
    BiQuadFilter::Coefficients lowPassAt (Audio& audio, float cutoff)
    {
        LPF reference (audio);
        reference.setCutoff (cutoff);
        return reference.getCoefficients();
    }
}

TEST (VoiceFilter, EnvelopeDepthSweepsTheCutoffToExactlyItsEnds)
{
    // With the filter envelope held at 1, depth +1 lands on 20000 Hz, depth -1 on 20 Hz;
    // depth 0 leaves the base cutoff alone.
    const std::pair<float, float> cases[] = { { 1.0f, 20000.0f }, { -1.0f, 20.0f }, { 0.0f, 1000.0f } };

    for (const auto& [depth, expectedCutoff] : cases)
    {
        SCOPED_TRACE ("depth " + juce::String (depth));
        SynthRig rig;
        auto& probe = testrig::installProbe (rig);
        SynthRig::settle (*rig.audio.filterCutoff, 1000);
        SynthRig::settle (*rig.audio.filterDepth, depth);
        // A 0.01 s filter attack is finished long before the 2048 rendered samples end.
        SynthRig::settle (*rig.audio.fAttack, 0.01f);
        rig.noteOn (0, note);
        rig.render (2048);

        // Filter type 0 is compared with an LPF, 1 with an HPF.
        EXPECT_TRUE (sameCoefficients (probe.filterOfType (0).getCoefficients(), lowPassAt (rig.audio, expectedCutoff)));
    }
}

TEST (VoiceFilter, AResetClearsOnlyTheSelectedFilterAndOpensIt)
{
    SynthRig rig;
    auto& probe = testrig::installProbe (rig);
    SynthRig::settle (*rig.audio.filterCutoff, 1000);
    // A constant 0.5 input gives whichever filter is selected a steady state to remember.
    probe.waveshapeValue = 0.5f;
    rig.noteOn (0, note);
    rig.render (2048);                                   // low-pass selected: it gathers history

    SynthRig::settle (*rig.audio.filterType, 1);
    rig.render (2048);                                   // now the high-pass gathers history

    probe.waveshapeValue = 0.0f;                         // from here the voice feeds silence
    // The reset goes through the parameter queue; the 64-sample render lets one block handle it.
    rig.audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::resetRequest, 0));
    rig.render (64);

    EXPECT_FALSE (rig.audio.voiceResetPending->currentValue());
    // Fed 0, a filter with cleared history outputs exactly 0. The low-pass still holds its earlier
    // history, so its output stays non-zero.
    EXPECT_EQ (probe.filterOfType (1).outputFiltered (0.0f), 0.0f) << "the selected filter rings on";
    EXPECT_NE (probe.filterOfType (0).outputFiltered (0.0f), 0.0f) << "the other filter lost its history";

    // The reset must leave the selected filter's coefficients equal to an HPF set to 20000 Hz.
    HPF open (rig.audio);
    open.setCutoff (20000.0f);
    EXPECT_TRUE (sameCoefficients (probe.filterOfType (1).getCoefficients(), open.getCoefficients()));

    // With zero depth the next block sets the base cutoff again.
    rig.render (64);
    HPF base (rig.audio);
    base.setCutoff (1000.0f);
    EXPECT_TRUE (sameCoefficients (probe.filterOfType (1).getCoefficients(), base.getCoefficients()));
}

TEST (VoiceFilter, OutputGuardPassesOnlyMagnitudesBetweenItsBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each bound comes with its neighbouring float inside the range. Magnitudes at exactly 1e-15
    // and 1e15 become 0, while the next float inward passes unchanged. Zero, NaN and both
    // infinities give 0.
    const std::pair<float, float> cases[] = {
        { 0.5f, 0.5f }, { -0.5f, -0.5f },
        { 1.0e-15f, 0.0f }, { -1.0e-15f, 0.0f }, { std::nextafter (1.0e-15f, 1.0f), std::nextafter (1.0e-15f, 1.0f) },
        { 1.0e15f, 0.0f }, { -1.0e15f, 0.0f }, { std::nextafter (1.0e15f, 0.0f), std::nextafter (1.0e15f, 0.0f) },
        { 0.0f, 0.0f }, { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (BaseOscillator::guardOutput (in), out) << "for " << in;
}

TEST (VoiceFilter, NonFiniteOrAbsurdWaveshapesNeverReachTheMix)
{
    // NaN, infinity, 1e30 and 1e-30 each lie outside the guard's range, and every rendered sample
    // must come out exactly 0.
    const float cases[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            1.0e30f, 1.0e-30f };

    for (const float waveshape : cases)
    {
        SCOPED_TRACE (waveshape);
        SynthRig rig;
        testrig::installProbe (rig).waveshapeValue = waveshape;
        rig.noteOn (0, note);

        for (const float sample : rig.render (4096))
            ASSERT_EQ (sample, 0.0f);
    }
}

TEST (VoiceFilter, EveryWaveshapeSoundsOnEveryOscillatorThroughEveryFilterType)
{
    const char* waveshapes[] = { "sine", "square", "saw", "noise" };

    for (int waveshape = 0; waveshape < 4; ++waveshape)
    {
        for (int type = 0; type < 3; ++type)
        {
            // Every oscillator is tested alone with every waveshape and filter type.
            for (int k = 0; k < Audio::numOscillators; ++k)
            {
                SCOPED_TRACE (juce::String (waveshapes[waveshape]) + ", filter type " + juce::String (type)
                              + ", oscillator " + juce::String (k));
                SynthRig rig;
                rig.audio.setWaveshape (k, waveshape);
                rig.soloOscillator (k);
                SynthRig::settle (*rig.audio.filterType, type);
                SynthRig::settle (*rig.audio.filterCutoff, 2000);
                rig.noteOn (0, 69);

                const auto out = rig.render (8192);
                double energy = 0.0;
                // The first 4410 samples are skipped. Every later sample must be finite, and their
                // RMS must exceed 0.005 to show the combination sounds.
                for (size_t i = 4410; i < out.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (out[i]));
                    energy += (double) out[i] * out[i];
                }

                EXPECT_GT (std::sqrt (energy / (double) (out.size() - 4410)), 0.005);
                // The rig must not have flagged the two channels as differing.
                EXPECT_FALSE (rig.channelsDiffer);
            }
        }
    }
}
