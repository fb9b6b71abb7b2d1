// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"
#include "voices/BlockBlitSaw.h"
#include "voices/BlockBlitSquare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// The band-limited saw and square render a stretch at a time with their sines worked
// out together; STK's tick() one sample at a time is what they must give, bit for bit,
// and the state they leave must be the one tick() leaves, or the next stretch (or the
// next note after a frequency change) drifts apart. Tuned at a rate of their engine's,
// they must take the state STK's setFrequency() gives at that rate.

namespace
{
    std::uint64_t bitsOf (double value)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    std::vector<std::uint64_t> bitsOf (std::initializer_list<double> values)
    {
        std::vector<std::uint64_t> bits;

        for (double value : values)
            bits.push_back (bitsOf (value));

        return bits;
    }

    /** Every member tick() reads or writes, bit for bit, for comparing two generators. */
    struct InspectedSaw : BlockBlitSaw
    {
        std::vector<std::uint64_t> state() const
        {
            return bitsOf ({ phase_, rate_, p_, C2_, a_, state_, (double) m_, (double) nHarmonics_, lastFrame_[0] });
        }
    };

    struct InspectedSquare : BlockBlitSquare
    {
        std::vector<std::uint64_t> state() const
        {
            return bitsOf ({ phase_, rate_, p_, a_, lastBlitOutput_, dcbState_, (double) m_, (double) nHarmonics_,
                             lastFrame_[0] });
        }

        /** A phase whose sine is too small to divide by: tick()'s other branch. */
        void setPhaseAtPi() { phase_ = M_PI; }
    };

    // 8.18 Hz is the lowest key; 1 Hz lies below anything playable; 12.5 kHz is the top
    // key and 50 kHz that key two octaves up, above half of every rate but the highest.
    const double frequencies[] = { 220.0, 1.0, 8.1757989156, 27.5, 440.0, 4186.009, 12543.854, 50175.42, 3.3e-3 };

    struct Script
    {
        double rate;
        int stretches;
    };

    // Stretches of every length from 1 to 64, in a scrambled order, with a new
    // frequency every 97 stretches and a reset every 389 (neither divides the other, so
    // resets fall at every frequency), about four seconds of sound per rate.
    const Script scripts[] = { { 44100.0, 5000 }, { 48000.0, 5000 }, { 96000.0, 5000 }, { 384000.0, 5000 } };

    template <typename Generator, typename Sample>
    void compareStretch (Generator& stretched, Generator& ticked, int length, std::vector<Sample>& samples)
    {
        samples.resize ((size_t) length);
        stretched.tickStretch (samples.data(), length);

        for (int i = 0; i < length; ++i)
        {
            const Sample expected = (Sample) ticked.tick();
            ASSERT_EQ (bitsOf (samples[(size_t) i]), bitsOf (expected))
                << "sample " << i << " of " << length << ": " << samples[(size_t) i] << " against " << expected;
        }
    }

    template <typename Generator, typename PerturbPhase>
    void runScript (const Script& script, PerturbPhase perturbPhase)
    {
        testrig::StkRateRestorer restoreRate;
        stk::Stk::setSampleRate (script.rate);
        SCOPED_TRACE (testing::Message() << "at " << script.rate << " Hz");

        Generator stretched, ticked;
        std::vector<double> wide;
        std::vector<float> narrow;
        std::uint32_t scramble = 12345;
        int frequencyIndex = 0;

        for (int stretch = 0; stretch < script.stretches; ++stretch)
        {
            if (stretch % 97 == 96)
            {
                frequencyIndex = (frequencyIndex + 1) % (int) std::size (frequencies);
                // The stretched one is tuned at the rate it is given, whatever STK's
                // own; the ticked one at STK's own.
                stk::Stk::setSampleRate (script.rate / 3.0);
                stretched.setFrequency (frequencies[frequencyIndex], script.rate);
                stk::Stk::setSampleRate (script.rate);
                ticked.setFrequency (frequencies[frequencyIndex]);
            }

            if (stretch % 389 == 388)
            {
                stretched.reset();
                ticked.reset();
            }

            if (stretch % 211 == 210)
            {
                perturbPhase (stretched, stretch / 211);
                perturbPhase (ticked, stretch / 211);
            }

            scramble = scramble * 1664525u + 1013904223u;
            const int length = 1 + (int) ((scramble >> 16) % 64u);
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " at " << frequencies[frequencyIndex] << " Hz");

            // Half the stretches as the voices take them, rounded to float.
            if (stretch % 2 == 0)
                compareStretch (stretched, ticked, length, wide);
            else
                compareStretch (stretched, ticked, length, narrow);

            if (testing::Test::HasFatalFailure())
                return;

            ASSERT_EQ (stretched.state(), ticked.state());
        }
    }
}

TEST (BlockBlit, SawStretchesGiveTicksSamplesAndStateBitForBit)
{
    for (const auto& script : scripts)
        runScript<InspectedSaw> (script, [] (InspectedSaw&, int) {});
}

TEST (BlockBlit, SquareStretchesGiveTicksSamplesAndStateBitForBit)
{
    // The square also starts over at chosen phases, among them one whose sine is below
    // the division threshold on the falling side, where tick() takes -a.
    const auto perturbPhase = [] (InspectedSquare& generator, int event)
    {
        switch (event % 3)
        {
            case 0:  generator.setPhaseAtPi(); break;
            case 1:  generator.setPhase (0.5); break;
            default: generator.setPhase (0.0); break;
        }
    };

    for (const auto& script : scripts)
        runScript<InspectedSquare> (script, perturbPhase);
}

TEST (BlockBlit, AStretchLongerThanTheWorkingBlockStaysExact)
{
    // The generators work in blocks of their own; a caller's stretch may be longer.
    InspectedSaw stretchedSaw, tickedSaw;
    InspectedSquare stretchedSquare, tickedSquare;
    std::vector<double> samples;

    for (const int length : { 65, 128, 1000, 4097 })
    {
        compareStretch (stretchedSaw, tickedSaw, length, samples);
        compareStretch (stretchedSquare, tickedSquare, length, samples);
        ASSERT_EQ (stretchedSaw.state(), tickedSaw.state());
        ASSERT_EQ (stretchedSquare.state(), tickedSquare.state());
    }
}
