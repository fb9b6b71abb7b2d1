// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST (ParameterQueue, HoldsAtMost1023MessagesAndDropsTheRest)
{
    ParameterQueue queue;
    int accepted = 0;
    // The id is never applied because nothing drains this queue; only the payload i is checked
    // when the messages are popped.
    for (int i = 0; i < 1024; ++i)
        accepted += queue.push (ParameterChange::forInt (16, i)) ? 1 : 0;

    // Of the 1024 pushes, push returns true for exactly 1023 and false for the last, and
    // getNumReady counts the same 1023.
    EXPECT_EQ (accepted, 1023);
    EXPECT_EQ (queue.getNumReady(), 1023);

    // First in, first out; the 1024th message is the one lost.
    ParameterChange c;
    // Starting at -1 makes the first popped value have to be 0, and each later one exactly one
    // more than the one before it.
    int last = -1;
    while (queue.pop (c))
    {
        EXPECT_EQ (c.intValue(), last + 1);
        last = c.intValue();
    }
    // Ending at 1022 means payloads 0 to 1022 came back in order and payload 1023, the refused
    // push, never entered the queue.
    EXPECT_EQ (last, 1022);
}

// Five rounds of 700 pass 3500 messages through a queue that holds 1023. Each round fits, but
// reading and writing have to carry on past where they began.
TEST (ParameterQueue, KeepsOrderAcrossTheRingBoundary)
{
    ParameterQueue queue;
    ParameterChange c;
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 700; ++i)
            ASSERT_TRUE (queue.push (ParameterChange::forFloat (1, (float) (round * 1000 + i))));
        for (int i = 0; i < 700; ++i)
        {
            ASSERT_TRUE (queue.pop (c));
            ASSERT_EQ (c.floatValue(), (float) (round * 1000 + i));
        }
    }
    // After equal numbers of pushes and pops, pop on the empty queue returns false.
    EXPECT_FALSE (queue.pop (c));
}

namespace
{
    // Each test gets a fresh Audio, so every record starts at its default, for example masterLevel
    // 1.0 and deviceSampleRate 44100.
    struct DrainFixture : ::testing::Test
    {
        Audio audio;

        // Pushes all messages, then applies them in a single updateParamatersFromQueue call. The
        // final check shows every message is consumed, including the ones the drain ignores. A
        // failed ASSERT_TRUE returns only from this helper, not from the test.
        void drain (std::initializer_list<ParameterChange> changes)
        {
            for (const auto& c : changes)
                ASSERT_TRUE (audio.parameterQueue.push (c));
            audio.updateParamatersFromQueue();
            EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
        }
    };
}

TEST_F (DrainFixture, AppliesEachKindToItsRecord)
{
    // The oscEnabled and detuneAmount ids are the first id of their group plus an index, so they
    // land on oscEnabled[1] and detuneAmount[2].
    drain ({ ParameterChange::forFloat (ParameterIds::filterQ, 4.5f),
             ParameterChange::forInt (ParameterIds::filterCutoff, 777),
             ParameterChange::forBool (ParameterIds::oscEnabled1 + 1, false),
             ParameterChange::forInt (ParameterIds::detuneAmount1 + 2, -500) }); // held to -120..120

    // The drain writes target; the smoothed value moves only when it is read, so these checks load
    // target.
    EXPECT_EQ (audio.filterQ->target.load(), 4.5f);
    EXPECT_EQ (audio.filterCutoff->target.load(), 777);
    EXPECT_FALSE (audio.oscEnabled[1]->currentValue());
    // Only the indexed record changes; its neighbour keeps its default of true.
    EXPECT_TRUE (audio.oscEnabled[0]->currentValue());
    EXPECT_EQ (audio.detuneAmount[2]->target.load(), -120);
}

TEST_F (DrainFixture, BoolTakesOnlyTheFirstValueByte)
{
    // Bytes 1 to 3 are filled with 0xff while byte 0 stays false, so reading the whole word would
    // give true.
    ParameterChange falseWithNoise = ParameterChange::forBool (ParameterIds::arpeggiatorState, false);
    falseWithNoise.value[1] = falseWithNoise.value[2] = falseWithNoise.value[3] = 0xff;
    ParameterChange trueByte = ParameterChange::forBool (ParameterIds::arpeggiatorLatchState, false);
    // Built as false and then given a nonzero first byte; 0x40 is read as true, so any nonzero
    // byte 0 counts.
    trueByte.value[0] = 0x40;

    // Raised first so that the false arriving through the drain shows as a change.
    audio.arpeggiatorState->set (true);
    drain ({ falseWithNoise, trueByte });

    EXPECT_FALSE (audio.arpeggiatorState->currentValue());
    EXPECT_TRUE (audio.arpeggiatorLatchState->currentValue());
}

TEST_F (DrainFixture, IgnoresUnknownKindsAndIdsThatNameNoRecordOfTheirKind)
{
    // Kind 7 is none of float, int or bool, so the message is dropped even though masterLevel is a
    // valid float id.
    ParameterChange unknownKind = ParameterChange::forFloat (ParameterIds::masterLevel, 0.25f);
    unknownKind.kind = 7;

    drain ({ unknownKind,
             ParameterChange::forFloat (ParameterIds::firstIntId, 9.0f),        // an int id sent as float
             ParameterChange::forFloat (-1, 9.0f),
             ParameterChange::forInt (ParameterIds::deviceSampleRate, 9),       // a float id sent as int
             ParameterChange::forInt (ParameterIds::firstBoolId, 9),
             ParameterChange::forBool (ParameterIds::voiceResetPending, true), // the internal flag is no bool parameter
             ParameterChange::forBool (100000, true),
             ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 99) }); // still applied after them

    // The ignored messages leave the defaults in place, and the valid one after them is still
    // applied.
    EXPECT_EQ (audio.masterLevel->target.load(), 1.0f);
    EXPECT_EQ (audio.deviceSampleRate->target.load(), 44100.0f);
    EXPECT_FALSE (audio.voiceResetPending->currentValue());
    EXPECT_EQ (audio.arpeggiatorBPM->target.load(), 99);

    // Ids just past each table, or negative, read as zero or false with either flag.
    EXPECT_EQ (audio.getFloatParameterValue (ParameterIds::numFloat, false), 0.0f);
    EXPECT_EQ (audio.getIntParameterValue (-1, true), 0);
    EXPECT_FALSE (audio.getBoolParameterValue (ParameterIds::numBool, true));
}

TEST_F (DrainFixture, AFloatThatIsNotFiniteLeavesThePreviousTarget)
{
    drain ({ ParameterChange::forFloat (ParameterIds::filterQ, 4.5f),
             ParameterChange::forFloat (ParameterIds::filterQ, std::numeric_limits<float>::quiet_NaN()),
             ParameterChange::forFloat (ParameterIds::masterLevel, std::numeric_limits<float>::infinity()),
             ParameterChange::forFloat (ParameterIds::aSustain, -std::numeric_limits<float>::infinity()) });

    // The NaN is skipped, so filterQ keeps the 4.5 from the earlier message in the same drain.
    EXPECT_EQ (audio.filterQ->target.load(), 4.5f);
    EXPECT_EQ (audio.masterLevel->target.load(), 1.0f);
    EXPECT_EQ (audio.aSustain->target.load(), 1.0f);
    // The smoothed value is untouched too, not only the target.
    EXPECT_EQ (audio.masterLevel->currentValue(), 1.0f);
}

TEST_F (DrainFixture, AValueBeyondItsRangeIsHeldToIt)
{
    // Nothing on the panel goes past a control's end, but any writer of the queue can,
    // and a filter depth of -2 with a resonance of 30 ran the voices' filters away.
    drain ({ ParameterChange::forFloat (ParameterIds::filterDepth, -2.0f),
             ParameterChange::forFloat (ParameterIds::filterQ, 29.85f),
             ParameterChange::forFloat (ParameterIds::fAttack, -1.0f),
             ParameterChange::forFloat (ParameterIds::aSustain, 1.5f),
             ParameterChange::forFloat (ParameterIds::oscLevel1, 1.0f),
             ParameterChange::forFloat (ParameterIds::masterLevel, 1.0e30f),
             ParameterChange::forFloat (ParameterIds::arpeggiatorGate, 0.25f), // within: as sent
             ParameterChange::forInt (ParameterIds::filterCutoff, -9970),
             ParameterChange::forInt (ParameterIds::arpeggiatorSwing, 150) });

    // Every bound is traced from a sent value: -2 becomes -1, 29.85 becomes 20, -1 becomes 0.01
    // and 1.5 becomes 1.
    EXPECT_EQ (audio.filterDepth->target.load(), -1.0f);
    EXPECT_EQ (audio.filterQ->target.load(), 20.0f);
    EXPECT_EQ (audio.fAttack->target.load(), 0.01f);
    EXPECT_EQ (audio.aSustain->target.load(), 1.0f);
    // oscLevel's upper bound is 1/3, so a full 1.0 is held down to it.
    EXPECT_EQ (audio.oscLevel[0]->target.load(), 1.0f / 3.0f);
    // 1e30 is finite, so it is held to the bound of 3 rather than dropped as infinity is.
    EXPECT_EQ (audio.masterLevel->target.load(), 3.0f);
    EXPECT_EQ (audio.arpeggiatorGate->target.load(), 0.25f);
    // Ints are held too: a cutoff of -9970 becomes 20 and a swing of 150 becomes 100.
    EXPECT_EQ (audio.filterCutoff->target.load(), 20);
    EXPECT_EQ (audio.arpeggiatorSwing->target.load(), 100);
}

TEST_F (DrainFixture, ResetRequestRaisesTheVoiceResetWhateverItsValueAndKind)
{
    // The id alone triggers the reset: a float value of 123 and an unknown kind 99 do not stop it.
    ParameterChange reset = ParameterChange::forFloat (ParameterIds::resetRequest, 123.0f);
    reset.kind = 99;
    drain ({ reset });

    EXPECT_TRUE (audio.voiceResetPending->currentValue());
    EXPECT_EQ (audio.masterLevel->target.load(), 1.0f); // values are left as they are
}

TEST_F (DrainFixture, StoredValuesAreTheTargetsHeldToTheirRanges)
{
    audio.filterQ->target = 5.0f;                          // the target, not where the glide stands
    audio.aSustain->target = 1.5f;                         // out of range: the bound
    audio.arpeggiatorSwing->target = 150;                  // likewise
    audio.filterCutoff->target = 1000;                     // smoothed still at 20000
    audio.beatActive[2]->set (false);
    audio.parameterQueue.push (ParameterChange::forFloat (ParameterIds::masterLevel, 0.5f)); // still waiting

    // valueOf gives one float per id whatever the parameter's kind; bools come out as 0.0 or 1.0.
    const auto values = audio.storedValues();

    EXPECT_EQ (values.valueOf (ParameterIds::masterLevel), 1.0f);
    EXPECT_EQ (values.valueOf (ParameterIds::filterQ), 5.0f);
    EXPECT_EQ (values.valueOf (ParameterIds::aSustain), 1.0f);
    EXPECT_EQ (values.valueOf (ParameterIds::arpeggiatorSwing), 100.0f);
    EXPECT_EQ (values.valueOf (ParameterIds::filterCutoff), 1000.0f);
    EXPECT_EQ (values.valueOf (ParameterIds::beatActive1 + 2), 0.0f);
    // Never set here, so 1.0 is this flag's default of true.
    EXPECT_EQ (values.valueOf (ParameterIds::arpeggiatorVelocityState), 1.0f);

    // Taking them moves nothing.
    EXPECT_EQ (audio.filterQ->smoothed.load(), 0.7f);
    // The held value of 100 is not written back; smoothed stays at 0 and target stays at 150.
    EXPECT_EQ (audio.arpeggiatorSwing->smoothed.load(), 0);
    EXPECT_EQ (audio.filterCutoff->smoothed.load(), 20000);
    // The masterLevel message still waiting in the queue is neither applied nor drained, so the
    // stored masterLevel is still 1.0.
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 1);
}

TEST_F (DrainFixture, SettleRequestPutsEverySmoothedValueOnItsTargetAfterTheValuesBeforeIt)
{
    // A glide under way, then new targets and the command in one drain: the records
    // stand on the new targets at once, ints held to their ranges.
    drain ({ ParameterChange::forFloat (ParameterIds::masterLevel, 0.2f) });
    // One read starts the glide: 0.98 * 1.0 + 0.02 * 0.2 = 0.984, which is off both the old target
    // and the new one.
    audio.masterLevel->currentValue();
    // Written directly, past the queue's clamp, to show that the settle holds ints to their ranges
    // itself.
    audio.arpeggiatorSwing->target = 150;

    drain ({ ParameterChange::forFloat (ParameterIds::masterLevel, 0.8f),
             ParameterChange::forInt (ParameterIds::filterCutoff, 440),
             ParameterChange::forFloat (ParameterIds::settleRequest, 0.0f),
             ParameterChange::forFloat (ParameterIds::filterQ, 9.0f) });   // after it: glides as ever

    EXPECT_EQ (audio.masterLevel->smoothed.load(), 0.8f);
    EXPECT_EQ (audio.masterLevel->currentValue(), 0.8f);
    EXPECT_EQ (audio.filterCutoff->currentValue(), 440);
    // The settle lands swing on its bound of 100, not on the stored 150.
    EXPECT_EQ (audio.arpeggiatorSwing->smoothed.load(), 100);
    // 0.7 is filterQ's default; the 9.0 arrived after the settle, so it only set the target.
    EXPECT_EQ (audio.filterQ->smoothed.load(), 0.7f);
    EXPECT_FALSE (audio.voiceResetPending->currentValue()) << "no reset: only the values move";
}
