// The render tool's timeline on files written byte by byte: what it refuses, and how it
// hands out a block crowded with events.

#include "MidiTimeline.h"
#include "SmfBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    juce::Result readInto (MidiTimeline& timeline, const SmfBytes::Bytes& bytes)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        return timeline.read (stream, rate, blockSize);
    }

    struct HandedOut
    {
        int block;
        int position;
        juce::MidiMessage message;
    };

    std::vector<HandedOut> playAll (MidiTimeline& timeline, int numBlocks)
    {
        std::vector<HandedOut> out;
        juce::MidiBuffer buffer;

        for (int block = 0; block < numBlocks; ++block)
        {
            timeline.fillBlock ((juce::int64) block * blockSize, blockSize, buffer);

            for (const auto event : buffer)
                out.push_back ({ block, event.samplePosition, event.getMessage() });
        }

        return out;
    }
}

TEST (MidiTimeline, DataBytesAbove127AreRefused)
{
    struct Case { const char* name; SmfBytes::Bytes event; const char* expected; };
    const Case cases[] = {
        { "note and velocity 255",     { 0x90, 0xff, 0xff },       "data byte 255, above 127" },
        { "velocity 128",              { 0x90, 0x3c, 0x80 },       "data byte 128, above 127" },
        { "controller value",          { 0xb3, 0x07, 0xc0 },       "data byte 192" },
        { "program",                   { 0xc0, 0x85 },             "data byte 133" },
        { "pitch bend",                { 0xe0, 0x00, 0xff },       "data byte 255" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SmfBytes::Bytes track;
        SmfBytes::appendEvent (track, 0, { 0x90, 0x3c, 0x40 });
        SmfBytes::appendEvent (track, 96, c.event);

        MidiTimeline timeline;
        const auto result = readInto (timeline, SmfBytes::file (96, { track }));
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("at tick 96")) << result.getErrorMessage();
        EXPECT_EQ (timeline.getEndSample(), 0);
    }
}

TEST (MidiTimeline, ACrowdedBlockPassesItsExtraEventsOnInOrder)
{
    // 2500 pitch bends at the first tick, each value its index, then one note in block 10.
    constexpr int crowd = 2500;
    SmfBytes::Bytes track;

    for (int i = 0; i < crowd; ++i)
        SmfBytes::appendEvent (track, 0, { 0xe0, (std::uint8_t) (i & 0x7f), (std::uint8_t) (i >> 7) });

    // 96 ticks a quarter at 120 BPM: tick 960 is 5 s, sample 220500, in block 430.
    SmfBytes::appendEvent (track, 960, { 0x90, 0x45, 0x64 });

    MidiTimeline timeline;
    ASSERT_TRUE (readInto (timeline, SmfBytes::file (96, { track })).wasOk());
    EXPECT_EQ (timeline.getEndSample(), 220500 + 1);

    const auto handed = playAll (timeline, 431);
    ASSERT_EQ ((int) handed.size(), crowd + 1);

    int perBlock[3] = {};

    for (int i = 0; i < crowd; ++i)
    {
        ASSERT_LT (handed[(size_t) i].block, 3);
        ++perBlock[handed[(size_t) i].block];
        EXPECT_EQ (handed[(size_t) i].position, 0);
        EXPECT_EQ (handed[(size_t) i].message.getPitchWheelValue(), i) << "out of order";
    }

    EXPECT_EQ (perBlock[0], MidiTimeline::maxEventsPerBlock);
    EXPECT_EQ (perBlock[1], MidiTimeline::maxEventsPerBlock);
    EXPECT_EQ (perBlock[2], crowd - 2 * MidiTimeline::maxEventsPerBlock);

    // A later event keeps its exact place.
    EXPECT_EQ (handed.back().block, 430);
    EXPECT_EQ (handed.back().position, 220500 - 430 * blockSize);
}

TEST (MidiTimeline, FillsABlockExactlyAsTheBuffersOwnAddEventWould)
{
    // The block is written in the buffer's own layout, bypassing addEvent's search for
    // each event's place; a framework whose layout differs fails here, not in a render.
    // 96 ticks a quarter at 120 BPM: tick 1 is sample 229.7, tick 2 sample 459.4.
    SmfBytes::Bytes track;
    SmfBytes::appendEvent (track, 0, { 0x90, 0x3c, 0x64 });
    SmfBytes::appendEvent (track, 0, { 0xb0, 0x07, 0x64 });
    SmfBytes::appendEvent (track, 1, { 0xc0, 0x05 });
    SmfBytes::appendEvent (track, 0, { 0xe0, 0x00, 0x40 });
    SmfBytes::appendEvent (track, 1, { 0xf8 });
    SmfBytes::appendEvent (track, 0, { 0x80, 0x3c, 0x00 });

    MidiTimeline timeline;
    ASSERT_TRUE (readInto (timeline, SmfBytes::file (96, { track })).wasOk());

    juce::MidiBuffer filled;
    filled.addEvent (juce::MidiMessage::allNotesOff (1), 7);   // whatever was there goes
    timeline.fillBlock (0, blockSize, filled);

    // At one instant the note-on goes after the controller.
    juce::MidiBuffer expected;
    expected.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    expected.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    expected.addEvent (juce::MidiMessage::programChange (1, 5), 230);
    expected.addEvent (juce::MidiMessage::pitchWheel (1, 64 << 7), 230);
    expected.addEvent (juce::MidiMessage::midiClock(), 459);
    expected.addEvent (juce::MidiMessage (0x80, 0x3c, 0x00), 459);

    ASSERT_EQ (filled.data.size(), expected.data.size());
    EXPECT_EQ (std::memcmp (filled.data.begin(), expected.data.begin(), (size_t) expected.data.size()), 0);
    EXPECT_EQ (filled.getNumEvents(), 6);
}
