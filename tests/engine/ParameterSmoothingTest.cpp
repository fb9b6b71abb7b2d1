#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
    struct EngineFixture : ::testing::Test
    {
        Audio audio { Audio::Devices::none };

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

TEST_F (EngineFixture, IntegerSmoothingTruncatesTowardZero)
{
    struct Case { int id; int from; int to; int settlesAt; };
    const Case cases[] = {
        { ParameterIds::arpeggiatorBPM,      120,  130,  121 },
        { ParameterIds::arpeggiatorBPM,      120,  140,  131 },
        { ParameterIds::arpeggiatorBPM,      120,  250,  241 },
        { ParameterIds::arpeggiatorBPM,      120,  110,  110 },
        { ParameterIds::filterCutoff,       1000, 5000, 4981 },
        { ParameterIds::arpeggiatorVelocity, 100,  127,  126 },
        { ParameterIds::arpeggiatorSwing,      0,   50,   49 },
        { ParameterIds::arpeggiatorSwing,      0,  -50,  -49 },
        { ParameterIds::octaveShift1,          0,   -3,   -3 },
    };

    for (const auto& c : cases)
    {
        auto& record = *audio.intParameters[c.id - ParameterIds::firstIntId];
        record.target = c.from;
        record.smoothed = c.from;
        send (ParameterChange::forInt (c.id, c.to));

        int v = 0;
        for (int read = 0; read < 2000; ++read)
            v = record.currentValue();

        EXPECT_EQ (v, c.settlesAt) << "id " << c.id << " from " << c.from << " to " << c.to;
    }
}

TEST_F (EngineFixture, BpmStepsDownOneAReadAndStopsShortGoingUp)
{
    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 110));
    for (int expected = 119; expected >= 110; --expected)
        EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), expected);
    EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), 110);

    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 120));
    audio.arpeggiatorBPM->smoothed = 120;
    send (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 130));
    for (int read = 0; read < 5; ++read)
        EXPECT_EQ (audio.arpeggiatorBPM->currentValue(), 121);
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
