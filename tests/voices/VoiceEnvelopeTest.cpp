// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"
#include "voices/VoiceEnvelope.h"

#include <gtest/gtest.h>

#include <stk/ADSR.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The voices' envelopes count time at their engine's rate; what they compute must
// still be STK's ADSR at STK's rate, bit for bit, or every note's shape (and the golden
// renders) would move.

namespace
{
    enum class Op { times, keyOn, keyOff, releaseTime, ticks, rate };

    struct Step
    {
        Op op;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;   // times: attack, decay, sustain, release
    };

    Step times (double attack, double decay, double sustain, double release) { return { Op::times, attack, decay, sustain, release }; }
    Step keyOn() { return { Op::keyOn }; }
    Step keyOff() { return { Op::keyOff }; }
    Step releaseTime (double seconds) { return { Op::releaseTime, seconds }; }
    Step ticks (int count) { return { Op::ticks, (double) count }; }
    Step rate (double hz) { return { Op::rate, hz }; }

    /** Every value ticked and the whole state after every step, as bits. */
    using Trace = std::vector<std::uint64_t>;

    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    /** Every member that ticking reads, as bits: a rate one unit in the last place off
        hardly ever shows in the ticked values, but adds up over a long note. */
    template <typename Envelope>
    struct Inspected : Envelope
    {
        using Envelope::Envelope;

        void appendState (Trace& trace) const
        {
            for (const double member : { this->value_, this->target_, this->attackRate_, this->decayRate_,
                                         this->releaseRate_, this->releaseTime_, this->sustainLevel_ })
                trace.push_back (bitsOf (member));

            trace.push_back ((std::uint64_t) this->state_);
        }
    };

    /** Runs the steps on an envelope; `changeRate` does what a new device rate does
        to it. */
    template <typename Envelope, typename ChangeRate>
    Trace run (Envelope& envelope, const std::vector<Step>& steps, ChangeRate&& changeRate)
    {
        Trace trace;

        for (const auto& step : steps)
        {
            switch (step.op)
            {
                case Op::times:       envelope.setAllTimes (step.a, step.b, step.c, step.d); break;
                case Op::keyOn:       envelope.keyOn(); break;
                case Op::keyOff:      envelope.keyOff(); break;
                case Op::releaseTime: envelope.setReleaseTime (step.a); break;
                case Op::rate:        changeRate (step.a); break;
                case Op::ticks:
                    for (int i = 0; i < (int) step.a; ++i)
                        trace.push_back (bitsOf (envelope.tick()));
                    break;
            }

            envelope.appendState (trace);
        }

        return trace;
    }
}

TEST (VoiceEnvelope, TicksAsStksAdsrAtStksRateBitForBit)
{
    struct Case { const char* name; double startRate; std::vector<Step> steps; };

    // Times and sustain levels as the smoothed parameters give them (no round
    // numbers), changed every block and now and then in the middle of a release, with the
    // device rate changing between them.
    std::vector<Step> wandering { times (0.0731, 0.1193, 0.617, 0.2389), keyOn() };
    std::vector<Step> restarted { times (0.0731, 0.1193, 0.617, 0.2389), keyOn() };
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 22050.0, 192000.0, 8000.0, 176400.0, 32000.0 };
    std::uint32_t random = 2024;
    auto unit = [&random] { random = random * 1664525u + 1013904223u; return (double) (random >> 8) / 16777216.0; };

    for (int block = 0; block < 300; ++block)
    {
        const auto next = times (0.01 + 0.4 * unit(), 0.01 + 0.4 * unit(), unit(), 0.01 + 0.4 * unit());
        wandering.push_back (next);
        wandering.push_back (ticks (64 + (int) (200 * unit())));
        restarted.push_back (rate (rates[block % 9]));
        restarted.push_back (ticks (64 + (int) (400 * unit())));

        if (block % 37 == 36)
        {
            wandering.push_back (keyOff());
            restarted.push_back (keyOff());
        }

        if (block % 37 == 5)
        {
            wandering.push_back (keyOn());
            restarted.push_back (keyOn());
            restarted.push_back (next);
        }
    }

    const Case cases[] = {
        { "a note from attack to idle", 44100.0,
          { times (0.1, 0.2, 0.6, 0.3), keyOn(), ticks (15000), keyOff(), ticks (15000) } },
        { "released in its attack, above a low sustain", 48000.0,
          { times (0.5, 0.1, 0.05, 0.2), keyOn(), ticks (3000), keyOff(), ticks (12000) } },
        { "retriggered in its release as a voice does it", 96000.0,
          { times (0.05, 0.05, 0.7, 1.0), keyOn(), ticks (20000), keyOff(), ticks (9000),
            releaseTime (0.00001), keyOff(), keyOn(), releaseTime (1.0), ticks (20000) } },
        { "times changed every block", 22050.0,
          { times (0.2, 0.2, 0.5, 0.2), keyOn(), ticks (512), times (0.21, 0.19, 0.45, 0.25), ticks (512),
            times (0.3, 0.1, 0.4, 0.3), ticks (8000), keyOff(), ticks (512), times (0.3, 0.1, 0.3, 0.5), ticks (8000) } },
        { "the device rate changing in the attack, the decay and the release", 44100.0,
          { times (0.2, 0.3, 0.5, 0.4), keyOn(), ticks (4000), rate (96000.0), ticks (20000), rate (48000.0),
            ticks (2000), keyOff(), ticks (5000), rate (192000.0), ticks (20000), rate (8000.0), ticks (9000) } },
        { "times of every size, set block by block", 44100.0, wandering },
        { "the device restarting at another rate again and again", 48000.0, restarted },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testrig::StkRateRestorer restoreRate;

        Trace expected;
        {
            stk::Stk::setSampleRate (c.startRate);
            Inspected<stk::ADSR> reference;
            expected = run (reference, c.steps, [] (double hz) { stk::Stk::setSampleRate (hz); });
        }

        // STK's own rate stays elsewhere and keeps moving: the envelope follows only
        // the rate it is given.
        stk::Stk::setSampleRate (11025.0);
        Inspected<VoiceEnvelope> envelope (c.startRate);
        const auto actual = run (envelope, c.steps, [&] (double hz)
        {
            stk::Stk::setSampleRate (stk::Stk::sampleRate() + 1.0);
            envelope.setSampleRate (hz);
        });

        ASSERT_EQ (actual.size(), expected.size());
        EXPECT_TRUE (actual == expected) << "first difference at entry "
                                         << (std::mismatch (actual.begin(), actual.end(), expected.begin()).first - actual.begin());
    }
}

TEST (VoiceEnvelope, RefusesRatesThatCountNoTime)
{
    VoiceEnvelope envelope (48000.0);
    envelope.setAllTimes (0.1, 0.1, 0.5, 0.1);
    envelope.keyOn();
    envelope.tick();

    for (const double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        envelope.setSampleRate (bad);
        EXPECT_EQ (envelope.getSampleRate(), 48000.0) << bad;
    }

    // The attack still lasts 0.1 s at 48 kHz.
    int samples = 1;
    while (envelope.getState() == stk::ADSR::ATTACK && samples < 100000)
        envelope.tick(), ++samples;
    EXPECT_NEAR (samples, 4800, 1);

    EXPECT_EQ (VoiceEnvelope (0.0).getSampleRate(), 44100.0);
}
