// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"
#include "filters/BPF.h"
#include "filters/HPF.h"
#include "filters/LPF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace
{
    using testrig::SynthRig;

    enum class Type { low, high, band };

    const char* nameOf (Type t) { return t == Type::low ? "LPF" : t == Type::high ? "HPF" : "BPF"; }

    std::unique_ptr<BiQuadFilter> makeFilter (Type t, Audio& audio)
    {
        switch (t)
        {
            case Type::high: return std::make_unique<HPF> (audio);
            case Type::band: return std::make_unique<BPF> (audio);
            default:         return std::make_unique<LPF> (audio);
        }
    }

    /** The published cookbook formulas (cos / sin form, double precision): an independent
        route to the same responses. */
    BiQuadFilter::Coefficients cookbook (Type t, double fc, double fs, double q)
    {
        const double w0 = 2.0 * 3.141592653589793 * fc / fs;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double c = std::cos (w0);
        double b0, b1, b2;

        switch (t)
        {
            case Type::low:  b0 = (1.0 - c) / 2.0; b1 = 1.0 - c;    b2 = b0;     break;
            case Type::high: b0 = (1.0 + c) / 2.0; b1 = -(1.0 + c); b2 = b0;     break;
            default:         b0 = alpha;           b1 = 0.0;         b2 = -alpha; break;
        }

        return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0),
                 (float) (-2.0 * c / a0), (float) ((1.0 - alpha) / a0) };
    }

    void expectNear (const BiQuadFilter::Coefficients& actual, const BiQuadFilter::Coefficients& expected, float tolerance)
    {
        EXPECT_NEAR (actual.b0, expected.b0, tolerance);
        EXPECT_NEAR (actual.b1, expected.b1, tolerance);
        EXPECT_NEAR (actual.b2, expected.b2, tolerance);
        EXPECT_NEAR (actual.a1, expected.a1, tolerance);
        EXPECT_NEAR (actual.a2, expected.a2, tolerance);
    }

    bool allFinite (const BiQuadFilter::Coefficients& c)
    {
        return std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2)
            && std::isfinite (c.a1) && std::isfinite (c.a2);
    }

    std::vector<float> whiteNoise (int n)
    {
        std::mt19937 generator (5);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = dist (generator);
        return v;
    }

    class BiQuadFilterTest : public ::testing::Test
    {
    protected:
        SynthRig rig;
        Audio& audio = rig.audio;
    };
}

TEST_F (BiQuadFilterTest, MatchesTheWorkedExampleAndTheCookbook)
{
    // fc 1000 Hz, fs 44100 Hz, Q 0.7: the figures the instrument was tuned by.
    struct Worked { Type type; BiQuadFilter::Coefficients expected; };
    const Worked worked[] = {
        { Type::low,  { 0.00459974f, 0.00919947f, 0.00459974f, -1.797431f, 0.815830f } },
        { Type::high, { 0.903315f, -1.806631f, 0.903315f, -1.797431f, 0.815830f } },
        { Type::band, { 0.0920849f, 0.0f, -0.0920849f, -1.797431f, 0.815830f } },
    };

    for (const auto& w : worked)
    {
        SCOPED_TRACE (nameOf (w.type));
        auto filter = makeFilter (w.type, audio);
        filter->setCutoff (1000.0f);
        expectNear (filter->getCoefficients(), w.expected, 2.0e-6f);
    }

    // Other corners, up to the top of the cutoff range at 44100 Hz, which is used as it is.
    struct Corner { float fc; float q; };
    const Corner corners[] = { { 20.0f, 0.7f }, { 440.0f, 5.0f }, { 5000.0f, 0.3f }, { 12000.0f, 20.0f }, { 20000.0f, 0.7f } };

    for (const auto type : { Type::low, Type::high, Type::band })
    {
        for (const auto& c : corners)
        {
            SCOPED_TRACE (juce::String (nameOf (type)) + " fc " + juce::String (c.fc) + " Q " + juce::String (c.q));
            SynthRig::settle (*audio.filterQ, c.q);
            auto filter = makeFilter (type, audio);
            filter->setCutoff (c.fc);
            expectNear (filter->getCoefficients(), cookbook (type, c.fc, 44100.0, audio.filterQ->smoothed), 2.0e-5f);
        }
    }
}

TEST_F (BiQuadFilterTest, PassesInputUnchangedUntilTheFirstCutoff)
{
    const auto input = whiteNoise (64);

    for (const auto type : { Type::low, Type::high, Type::band })
    {
        SCOPED_TRACE (nameOf (type));
        auto filter = makeFilter (type, audio);

        for (const float x : input)
            ASSERT_EQ (filter->outputFiltered (x), x);
    }
}

TEST_F (BiQuadFilterTest, StepResponseSettlesAtTheResponsesDcGain)
{
    // A constant 1 through the worked-example filters: low-pass passes DC, the others block it.
    const std::pair<Type, float> cases[] = { { Type::low, 1.0f }, { Type::high, 0.0f }, { Type::band, 0.0f } };

    for (const auto& [type, dcGain] : cases)
    {
        SCOPED_TRACE (nameOf (type));
        auto filter = makeFilter (type, audio);
        filter->setCutoff (1000.0f);

        float y = 0.0f;
        for (int i = 0; i < 4000; ++i)
            y = filter->outputFiltered (1.0f);

        EXPECT_NEAR (y, dcGain, 1.0e-5f);
    }
}

TEST_F (BiQuadFilterTest, ClearingForgetsTheHistoryButKeepsTheResponse)
{
    for (const auto type : { Type::low, Type::high, Type::band })
    {
        SCOPED_TRACE (nameOf (type));
        auto used = makeFilter (type, audio);
        auto fresh = makeFilter (type, audio);
        used->setCutoff (3000.0f);
        fresh->setCutoff (3000.0f);

        for (const float x : whiteNoise (500))
            used->outputFiltered (x);

        used->clearFilter();

        for (int i = 0; i < 10; ++i)
            ASSERT_EQ (used->outputFiltered (0.0f), 0.0f);

        // Same impulse response as a filter that was never used.
        for (int i = 0; i < 200; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            ASSERT_EQ (used->outputFiltered (x), fresh->outputFiltered (x)) << "sample " << i;
        }
    }
}

TEST_F (BiQuadFilterTest, NewCoefficientsKeepTheHistory)
{
    // Settled on DC, a low-pass keeps giving 1 when its corner moves: the history that
    // makes up the output stays. A cleared history would drop the output to b0 (~0.005).
    LPF filter (audio);
    filter.setCutoff (1000.0f);
    for (int i = 0; i < 4000; ++i)
        filter.outputFiltered (1.0f);

    filter.setCutoff (5000.0f);
    EXPECT_NEAR (filter.outputFiltered (1.0f), 1.0f, 1.0e-4f);
}

TEST_F (BiQuadFilterTest, EachCoefficientComputationTakesOneResonanceStep)
{
    // filterQ glides 0.1 / 0.9 per read: each setCutoff must step it exactly once.
    audio.filterQ->target = 10.0f;
    LPF filter (audio);

    float expected = audio.filterQ->smoothed;
    for (int call = 0; call < 3; ++call)
    {
        expected = 0.1f * 10.0f + 0.9f * expected;
        filter.setCutoff (1000.0f);
        EXPECT_EQ (audio.filterQ->smoothed.load(), expected) << "after call " << call + 1;
    }
}

TEST_F (BiQuadFilterTest, ResonanceOutsideTheSectionRangeIsHeldAtItsBounds)
{
    // Only a preset file can carry these; Q 0 would otherwise divide by zero.
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.3f }, { -1.0f, 0.3f }, { std::numeric_limits<float>::quiet_NaN(), 0.3f },
        { 0.1f, 0.3f }, { 1000.0f, 20.0f },
    };

    for (const auto type : { Type::low, Type::high, Type::band })
    {
        for (const auto& [q, bound] : cases)
        {
            SCOPED_TRACE (juce::String (nameOf (type)) + " Q " + juce::String (q));
            SynthRig::settle (*audio.filterQ, q);
            auto filter = makeFilter (type, audio);
            filter->setCutoff (2000.0f);

            ASSERT_TRUE (allFinite (filter->getCoefficients()));
            expectNear (filter->getCoefficients(), cookbook (type, 2000.0, 44100.0, bound), 2.0e-5f);
        }
    }
}

TEST_F (BiQuadFilterTest, CutoffIsKeptBelowHalfASlowDevicesRate)
{
    // At 40000 Hz a 20000 Hz corner sits exactly at half the rate, where tan() blows up;
    // below that the formula turns unstable. The corner is held at 0.49 x the rate.
    const auto noise = whiteNoise (20000);

    for (const double rate : { 40000.0, 32000.0, 22050.0, 8000.0 })
    {
        for (const auto type : { Type::low, Type::high, Type::band })
        {
            SCOPED_TRACE (juce::String (nameOf (type)) + " at " + juce::String (rate));
            SynthRig::settle (*audio.deviceSampleRate, (float) rate);
            auto filter = makeFilter (type, audio);
            filter->setCutoff (20000.0f);

            expectNear (filter->getCoefficients(), cookbook (type, 0.49 * rate, rate, audio.filterQ->smoothed), 1.0e-4f);

            float largest = 0.0f;
            for (const float x : noise)
                largest = std::max (largest, std::abs (filter->outputFiltered (x)));

            EXPECT_LT (largest, 10.0f);
        }
    }
}

TEST_F (BiQuadFilterTest, RepeatedCutoffsGiveExactlyTheCoefficientsOfAFreshComputation)
{
    // A filter may reuse its last terms only while cutoff, resonance and rate all repeat;
    // a change of any one of them, or a return to older values, must be worked out anew.
    struct Step { float cutoff; float q; float rate; };
    const Step steps[] = {
        { 1000.0f, 0.7f, 44100.0f }, { 1000.0f, 0.7f, 44100.0f },   // a repeat
        { 1000.0f, 4.0f, 44100.0f },                                // resonance alone
        { 1000.0f, 4.0f, 48000.0f },                                // rate alone
        { 2500.0f, 4.0f, 48000.0f },                                // cutoff alone
        { 1000.0f, 0.7f, 44100.0f },                                // back to the first
    };

    for (const auto type : { Type::low, Type::high, Type::band })
    {
        auto longLived = makeFilter (type, audio);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (nameOf (type)) + " " + juce::String (step.cutoff) + " Hz, Q "
                          + juce::String (step.q) + ", " + juce::String (step.rate) + " Hz");

            const auto setInputs = [&]
            {
                SynthRig::settle (*audio.filterQ, step.q);
                SynthRig::settle (*audio.deviceSampleRate, step.rate);
            };

            setInputs();
            auto fresh = makeFilter (type, audio);
            fresh->setCutoff (step.cutoff);

            setInputs();
            longLived->setCutoff (step.cutoff);

            const auto expected = fresh->getCoefficients();
            const auto actual = longLived->getCoefficients();
            EXPECT_EQ (actual.b0, expected.b0);
            EXPECT_EQ (actual.b1, expected.b1);
            EXPECT_EQ (actual.b2, expected.b2);
            EXPECT_EQ (actual.a1, expected.a1);
            EXPECT_EQ (actual.a2, expected.a2);
        }
    }
}

TEST_F (BiQuadFilterTest, SweepingAStretchEqualsSettingEachCutoffInTurn)
{
    // filterSweep() must give, bit for bit, what setCutoff() then outputFiltered() give
    // sample by sample, from the same reads: here the resonance glides all the while, so
    // a read used for the wrong sample shows in every later one.
    const auto noise = whiteNoise (BiQuadFilter::maxRun);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Pattern { const char* name; std::function<float (int)> cutoff; int length; };
    const Pattern patterns[] = {
        { "moving",             [] (int i) { return 1000.0f + 37.0f * (float) i; },          BiQuadFilter::maxRun },
        { "held",               [] (int)   { return 2500.0f; },                               BiQuadFilter::maxRun },
        { "held, then moving",  [] (int i) { return i < 20 ? 800.0f : 800.0f + (float) i; }, BiQuadFilter::maxRun },
        { "alternating",        [] (int i) { return i % 2 == 0 ? 300.0f : 9000.0f; },         37 },
        { "out of range",       [nan] (int i) { return i % 3 == 0 ? nan : i % 3 == 1 ? -5.0f : 30000.0f; }, 9 },
        { "one sample",         [] (int)   { return 20000.0f; },                              1 },
    };

    for (const auto type : { Type::low, Type::high, Type::band })
    {
        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE (juce::String (nameOf (type)) + ", " + pattern.name);
            const auto startResonance = [&] { audio.filterQ->smoothed = 0.7f; audio.filterQ->target = 12.0f; };

            // Two stretches in a row, so the second starts from what the first left.
            std::vector<float> expected, actual;
            startResonance();
            auto reference = makeFilter (type, audio);
            reference->setCutoff (pattern.cutoff (0));  // the terms a stretch may start from

            for (int stretch = 0; stretch < 2; ++stretch)
                for (int i = 0; i < pattern.length; ++i)
                {
                    reference->setCutoff (pattern.cutoff (i));
                    expected.push_back (reference->outputFiltered (noise[(size_t) i]));
                }

            const float resonanceAfterReference = audio.filterQ->smoothed;

            startResonance();
            auto swept = makeFilter (type, audio);
            swept->setCutoff (pattern.cutoff (0));

            for (int stretch = 0; stretch < 2; ++stretch)
            {
                // The caller takes the filter's two reads per sample, in setCutoff()'s order.
                std::vector<float> cutoffs, resonances, rates, samples (noise.begin(), noise.begin() + pattern.length);
                for (int i = 0; i < pattern.length; ++i)
                {
                    cutoffs.push_back (pattern.cutoff (i));
                    resonances.push_back (swept->getQ());
                    rates.push_back (swept->getSampleRate());
                }

                swept->filterSweep (cutoffs.data(), resonances.data(), rates.data(), samples.data(), pattern.length);
                actual.insert (actual.end(), samples.begin(), samples.end());
            }

            EXPECT_EQ (audio.filterQ->smoothed.load(), resonanceAfterReference);
            ASSERT_EQ (actual.size(), expected.size());

            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (std::memcmp (&actual[i], &expected[i], sizeof (float)), 0)
                    << "sample " << i << ": " << actual[i] << " instead of " << expected[i];

            const auto a = swept->getCoefficients(), e = reference->getCoefficients();
            EXPECT_EQ (std::memcmp (&a, &e, sizeof a), 0) << "coefficients left behind differ";
        }
    }
}
