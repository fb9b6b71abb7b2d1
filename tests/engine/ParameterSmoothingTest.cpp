// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
    struct EngineFixture : ::testing::Test
    {
        Audio audio;

        void send (const ParameterChange& change)
        {
            ASSERT_TRUE (audio.parameterQueue.push (change));
            audio.updateParamatersFromQueue();
        }
    };
}

TEST_F (EngineFixture, FreshEngineReadsEveryDefaultRawAndSmoothed)
{
    for (int i = 0; i < ParameterIds::numFloat; ++i)
    {
        EXPECT_EQ (audio.getFloatParameterValue (i, true), floatParameterTable[i].defaultValue) << i;
        EXPECT_EQ (audio.getFloatParameterValue (i, false), floatParameterTable[i].defaultValue) << i;
    }
    for (int i = 0; i < ParameterIds::numInt; ++i)
    {
        EXPECT_EQ (audio.getIntParameterValue (i, true), intParameterTable[i].defaultValue) << i;
        EXPECT_EQ (audio.getIntParameterValue (i, false), intParameterTable[i].defaultValue) << i;
    }
    for (int i = 0; i < ParameterIds::numBool; ++i)
    {
        EXPECT_EQ (audio.getBoolParameterValue (i, true), boolParameterTable[i].defaultValue) << i;
        EXPECT_EQ (audio.getBoolParameterValue (i, false), boolParameterTable[i].defaultValue) << i;
    }
    EXPECT_FALSE (audio.voiceResetPending->currentValue());
    EXPECT_EQ (audio.intIdOffset, 16);
    EXPECT_EQ (audio.boolIdOffset, 32);
}

TEST_F (EngineFixture, MasterLevelGlidesByItsPreviousWeightPerRead)
{
    send (ParameterChange::forFloat (ParameterIds::masterLevel, 0.0f));

    EXPECT_EQ (audio.getFloatParameterValue (0, true), 1.0f); // the default never moves
    EXPECT_FLOAT_EQ (audio.getFloatParameterValue (0, false), 0.98f);
    EXPECT_FLOAT_EQ (audio.getFloatParameterValue (0, false), 0.9604f);
    EXPECT_NEAR (audio.getFloatParameterValue (0, false), 0.941192f, 1e-6f);
    EXPECT_EQ (audio.getFloatParameterValue (0, true), 1.0f);
}

TEST_F (EngineFixture, IntegerSmoothingArrivesAtItsTarget)
{
    // Truncating the weighted sum toward zero used to leave a value moving away from
    // zero short of its target for good (130 BPM played 121, a cutoff of 20000 became
    // 19981). The glide keeps its weights; only its tail, where the weighted step is
    // below one unit, moves a unit a read, in both directions.
    struct Case { int id; int from; int to; int firstRead; };
    const Case cases[] = {
        { ParameterIds::arpeggiatorBPM,        120,   130,   121 },
        { ParameterIds::arpeggiatorBPM,         60,   240,    78 },
        { ParameterIds::arpeggiatorBPM,        120,   250,   133 },
        { ParameterIds::arpeggiatorBPM,        120,   110,   119 },
        { ParameterIds::filterCutoff,         1000,  5000,  1200 },
        { ParameterIds::filterCutoff,        19000, 20000, 19050 },
        { ParameterIds::filterCutoff,         5000,    20,  4751 },
        { ParameterIds::arpeggiatorVelocity,   100,   127,   113 },
        { ParameterIds::arpeggiatorVelocity,   126,   127,   127 },
        { ParameterIds::arpeggiatorSwing,        0,    50,    25 },
        { ParameterIds::arpeggiatorSwing,        0,   -50,   -25 },
        { ParameterIds::arpeggiatorSwing,      -30,    41,     5 },
        { ParameterIds::octaveShift1,            0,    -3,    -3 },
    };

    for (const auto& c : cases)
    {
        auto& record = *audio.intParameters[c.id - ParameterIds::firstIntId];
        record.target = c.from;
        record.smoothed = c.from;
        send (ParameterChange::forInt (c.id, c.to));

        const auto where = ::testing::Message() << "id " << c.id << " from " << c.from << " to " << c.to;
        EXPECT_EQ (record.peekValue(), c.firstRead) << where;

        int previous = c.from;
        int reads = 0;

        for (; reads < 2000 && previous != c.to; ++reads)
        {
            const int v = record.currentValue();
            ASSERT_TRUE (c.to > c.from ? (v > previous && v <= c.to) : (v < previous && v >= c.to))
                << where << ": read " << reads << " gave " << v << " after " << previous;
            previous = v;
        }

        EXPECT_EQ (previous, c.to) << where;

        for (int read = 0; read < 3; ++read)
            EXPECT_EQ (record.currentValue(), c.to) << where << ": stays";
    }
}

TEST_F (EngineFixture, BpmEndsItsGlideOneUnitAReadEitherWay)
{
    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 110));
    for (int expected = 119; expected >= 110; --expected)
        EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), expected);
    EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), 110);

    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 120));
    audio.arpeggiatorBPM->smoothed = 120;
    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 130));
    for (int expected = 121; expected <= 130; ++expected)
        EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), expected);
    EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), 130);
}

TEST_F (EngineFixture, OutOfRangeIntegerTargetReadsTheBoundWithoutMovingSmoothed)
{
    // The queue holds values to the range (see the drain's tests); a target stored
    // past it directly still reads as the bound.
    audio.arpeggiatorSwing->target = 150;
    EXPECT_EQ (audio.arpeggiatorSwing->currentValue(), 100);
    EXPECT_EQ (audio.arpeggiatorSwing->smoothed.load(), 0);

    audio.arpeggiatorSwing->target = -101;
    EXPECT_EQ (audio.arpeggiatorSwing->currentValue(), -100);

    // Back in range, smoothing carries on from the untouched value.
    send (ParameterChange::forInt (ParameterIds::arpeggiatorSwing, 50));
    EXPECT_EQ (audio.arpeggiatorSwing->currentValue(), 25);
}

TEST_F (EngineFixture, AnIntegerSentPastItsRangeSmoothsTowardsTheBound)
{
    // Sent through the queue, a value past the range becomes the bound, so the
    // smoothing moves on from where it stands instead of jumping back later.
    send (ParameterChange::forInt (ParameterIds::arpeggiatorSwing, 150));
    EXPECT_EQ (audio.arpeggiatorSwing->currentValue(), 50);
    EXPECT_EQ (audio.arpeggiatorSwing->currentValue(), 75);
}
