// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MidiArrivalQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    juce::MidiMessage stampedAt (juce::MidiMessage message, double seconds)
    {
        message.setTimeStamp (seconds);
        return message;
    }

    /** The (channel, note) of every note-off in the block, and its note-ons' notes. */
    struct BlockNotes
    {
        explicit BlockNotes (const juce::MidiBuffer& block)
        {
            for (const auto event : block)
            {
                const auto m = event.getMessage();
                if (m.isNoteOff())
                    offs.insert ({ m.getChannel(), m.getNoteNumber() }), lastOffSample = event.samplePosition;
                else if (m.isNoteOn())
                    ons.push_back (m.getNoteNumber());
            }
        }

        std::set<std::pair<int, int>> offs;
        std::vector<int> ons;
        int lastOffSample = -1;
    };

    struct ArrivalQueue : ::testing::Test
    {
        juce::MidiBuffer moveBlock()
        {
            juce::MidiBuffer block;
            block.ensureSize (MidiArrivalQueue::maxBytesPerBlock);
            queue.moveToBlock (block, blockSize, rate, now);
            return block;
        }

        MidiArrivalQueue queue;
        double now = 1000.0;
    };
}

TEST_F (ArrivalQueue, TakesOnlyCompleteShortMessagesWithSevenBitData)
{
    struct Case { const char* name; std::vector<juce::uint8> bytes; bool taken; };

    const Case cases[] = {
        { "note-on", { 0x90, 60, 100 }, true },
        { "program change", { 0xc0, 5 }, true },
        { "clock", { 0xf8 }, true },
        { "velocity 255", { 0x90, 60, 0xff }, false },
        { "note 128", { 0x80, 0x80, 0 }, false },
        { "controller value 200", { 0xb0, 7, 200 }, false },
        { "note-on without velocity", { 0x90, 60 }, false },
        { "system exclusive", { 0xf0, 0x7d, 0x01, 0xf7 }, false },
        { "data byte first", { 60, 100 }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (queue.add (stampedAt (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size(), 0.0), now)), c.taken) << c.name;
}

TEST_F (ArrivalQueue, AFullQueueDropsNoteOnsButOwesNoteOffs)
{
    for (int i = 0; i < MidiArrivalQueue::capacity; ++i)
        ASSERT_TRUE (queue.add (stampedAt (juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) 100), now)));

    EXPECT_FALSE (queue.add (stampedAt (juce::MidiMessage::noteOn (3, 5, (juce::uint8) 100), now)));
    EXPECT_FALSE (queue.add (stampedAt (juce::MidiMessage::noteOff (2, 7), now)));

    // The newest note-ons that fit, then the owed note-off after them.
    const BlockNotes first (moveBlock());
    EXPECT_EQ ((int) first.ons.size(), MidiArrivalQueue::maxMessagesPerBlock);
    EXPECT_EQ (first.ons.back(), (MidiArrivalQueue::capacity - 1) % 128);
    EXPECT_EQ (first.offs, (std::set<std::pair<int, int>> { { 2, 7 } }));
    EXPECT_EQ (first.lastOffSample, blockSize - 1);

    // Owed once more, in case its note-on came late; then no more.
    EXPECT_EQ (BlockNotes (moveBlock()).offs, (std::set<std::pair<int, int>> { { 2, 7 } }));
    EXPECT_TRUE (BlockNotes (moveBlock()).offs.empty());
}

TEST_F (ArrivalQueue, EveryNoteOffReachesTheBlockWhateverCameWithIt)
{
    // Three thousand note-ons, then a note-off for each of 2048 keys: more than a block
    // takes. Every note-off is placed or owed; the note-ons make room.
    for (int i = 0; i < 3000; ++i)
        queue.add (stampedAt (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), now));

    std::set<std::pair<int, int>> released;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
        {
            queue.add (stampedAt (juce::MidiMessage::noteOff (channel, note), now));
            released.insert ({ channel, note });
        }

    const BlockNotes block (moveBlock());
    EXPECT_EQ (block.offs, released);
    EXPECT_TRUE (block.ons.empty());
}

TEST_F (ArrivalQueue, ArrivalsKeepTheirPlaceAndOrderInTheBlock)
{
    auto samplesAgo = [this] (double samples) { return now - samples / rate; };
    queue.add (stampedAt (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), samplesAgo (5 * blockSize)));  // a late callback
    queue.add (stampedAt (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), samplesAgo (127.5)));
    queue.add (stampedAt (juce::MidiMessage::noteOff (1, 61), samplesAgo (191.5)));                          // stamped out of order
    queue.add (stampedAt (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), now - 2.0));              // waited two seconds
    queue.add (stampedAt (juce::MidiMessage::noteOff (1, 62), now - 2.0));

    std::vector<std::pair<int, juce::String>> placed;
    for (const auto event : moveBlock())
        placed.push_back ({ event.samplePosition, event.getMessage().getDescription() });

    const std::vector<std::pair<int, juce::String>> expected {
        { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).getDescription() },
        { blockSize / 2, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100).getDescription() },
        { blockSize / 2, juce::MidiMessage::noteOff (1, 61).getDescription() },
        { blockSize / 2, juce::MidiMessage::noteOff (1, 62).getDescription() },
    };
    EXPECT_EQ (placed, expected);
}

TEST_F (ArrivalQueue, ArrivalsStampedAheadWaitForTheBlockTheirTimeFallsIn)
{
    auto placedIn = [] (const juce::MidiBuffer& block)
    {
        std::vector<std::pair<int, juce::String>> placed;
        for (const auto event : block)
            placed.push_back ({ event.samplePosition, event.getMessage().getDescription() });
        return placed;
    };
    auto samplesFromNow = [this] (double samples) { return now + samples / rate; };
    const auto on = [] (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); };

    // A JACK period read half a frame after the block's clock: its frames 0 and 200 are
    // still to come. The next block takes them at exactly those samples.
    queue.add (stampedAt (on (60), samplesFromNow (0.5)));
    queue.add (stampedAt (on (61), samplesFromNow (200.5)));
    EXPECT_TRUE (placedIn (moveBlock()).empty());

    now = samplesFromNow (blockSize);
    EXPECT_EQ (placedIn (moveBlock()), (std::vector<std::pair<int, juce::String>> {
        { 0, on (60).getDescription() }, { 200, on (61).getDescription() } }));

    // What arrives behind a waiting message waits with it, in order; a stamp more than a
    // block ahead is wrong and plays at once, at the end.
    queue.add (stampedAt (on (62), samplesFromNow (-100)));
    queue.add (stampedAt (on (63), samplesFromNow (10)));
    queue.add (stampedAt (juce::MidiMessage::noteOff (1, 62), samplesFromNow (-50)));
    queue.add (stampedAt (on (64), samplesFromNow (48000.0 * 10)));
    EXPECT_EQ (placedIn (moveBlock()), (std::vector<std::pair<int, juce::String>> { { blockSize - 100, on (62).getDescription() } }));

    now = samplesFromNow (blockSize);
    EXPECT_EQ (placedIn (moveBlock()), (std::vector<std::pair<int, juce::String>> {
        { 10, on (63).getDescription() },
        { 10, juce::MidiMessage::noteOff (1, 62).getDescription() },
        { blockSize - 1, on (64).getDescription() } }));

    // A clock that stopped advancing holds nothing up for longer than two blocks.
    queue.add (stampedAt (on (65), samplesFromNow (10)));
    EXPECT_TRUE (placedIn (moveBlock()).empty());
    EXPECT_TRUE (placedIn (moveBlock()).empty());
    EXPECT_EQ (placedIn (moveBlock()), (std::vector<std::pair<int, juce::String>> { { blockSize - 1, on (65).getDescription() } }));
}
