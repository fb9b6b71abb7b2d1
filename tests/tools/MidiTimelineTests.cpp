// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool's timeline on files written byte by byte: what it refuses, and how it
// hands out a block crowded with events.

#include "MidiTimeline.h"
#include "SmfBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
    // The expected positions in the tests below come from these. For example, half a second is
    // sample 22050, which falls in block 43 at offset 34.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    // The stream reads the caller's bytes in place without a copy, so the bytes must outlive the
    // call, which they do here.
    juce::Result readInto (MidiTimeline& timeline, const SmfBytes::Bytes& bytes)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        return timeline.read (stream, rate, blockSize);
    }

    // One event as fillBlock delivered it. The absolute sample is block * blockSize + position.
    struct HandedOut
    {
        int block;
        int position;
        juce::MidiMessage message;
    };

    // Asks for consecutive blocks from sample 0 and reuses one buffer, so each block's events must
    // replace those of the block before. Events are listed in the order the buffer iterates them.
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

// Each case puts a valid note at tick 0 before the bad event at tick 96. The refusal must name the
// byte and the tick, and the end sample of 0 shows that the earlier note was not kept either.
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

// Each bend carries i as its 14-bit value, low 7 bits first, so the order in which they come out
// can be read back from getPitchWheelValue.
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
    // The end sample is one past the last event's sample.
    EXPECT_EQ (timeline.getEndSample(), 220500 + 1);

    // Blocks 0 to 430, so the note in block 430 is handed out too.
    const auto handed = playAll (timeline, 431);
    ASSERT_EQ ((int) handed.size(), crowd + 1);

    int perBlock[3] = {};

    for (int i = 0; i < crowd; ++i)
    {
        // With maxEventsPerBlock to a block, the crowd spills into blocks 1 and 2, each time at
        // position 0, and must not reach block 3.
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
    // 430 * 512 = 220160, so the note lands at position 340 of its block.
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
    // fillBlock must drop this event, because the expected buffer below does not hold it.
    filled.addEvent (juce::MidiMessage::allNotesOff (1), 7);   // whatever was there goes
    timeline.fillBlock (0, blockSize, filled);

    // At one instant the note-on goes after the controller.
    juce::MidiBuffer expected;
    // Ticks 1 and 2 round to samples 230 and 459. At one sample, the events other than note-ons
    // keep their file order, which is why the note-off after the clock stays after it.
    expected.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    expected.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    expected.addEvent (juce::MidiMessage::programChange (1, 5), 230);
    expected.addEvent (juce::MidiMessage::pitchWheel (1, 64 << 7), 230);
    expected.addEvent (juce::MidiMessage::midiClock(), 459);
    expected.addEvent (juce::MidiMessage (0x80, 0x3c, 0x00), 459);

    // The raw bytes are compared, timestamps and sizes included, so any difference from the layout
    // addEvent builds shows up.
    ASSERT_EQ (filled.data.size(), expected.data.size());
    EXPECT_EQ (std::memcmp (filled.data.begin(), expected.data.begin(), (size_t) expected.data.size()), 0);
    EXPECT_EQ (filled.getNumEvents(), 6);
}

//==============================================================================
namespace
{
    /** Where a file's events went before the timeline read files itself: the
        framework's reader, its conversion of ticks to seconds, every message but meta
        and sysex events sorted by sample (note-ons last at one sample, else in file
        order), and at most maxEventsPerBlock to a block. The golden renders were
        made so. */
    std::vector<HandedOut> placedByTheFrameworksReader (const SmfBytes::Bytes& bytes)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (stream, false));
        // Timestamps become seconds through the file's tempo map. Below, they are scaled by the
        // rate, rounded, and any negative time is clamped to 0.
        file.convertTimestampTicksToSeconds();

        struct Timed { juce::int64 sample; juce::MidiMessage message; };
        std::vector<Timed> events;

        // Tracks are appended one after another, so after the stable sort, equal samples keep
        // track order first and file order within a track.
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                    events.push_back ({ std::llround (std::max (0.0, holder->message.getTimeStamp()) * rate), holder->message });

        std::stable_sort (events.begin(), events.end(), [] (const Timed& a, const Timed& b)
        {
            // At one sample, a comes first only when it is no note-on and b is one; every other
            // pair counts as equal, and the stable sort keeps their order.
            return a.sample != b.sample ? a.sample < b.sample : (! a.message.isNoteOn() && b.message.isNoteOn());
        });

        std::vector<HandedOut> placed;
        juce::int64 blockStart = 0;
        int inBlock = 0;

        for (auto& event : events)
        {
            // The event's own block begins at event.sample rounded down to blockSize. Only when
            // that start passes the current block does counting start over; an event whose block
            // is already full moves to a later block instead.
            if (event.sample - event.sample % blockSize > blockStart)
            {
                blockStart = event.sample - event.sample % blockSize;
                inBlock = 0;
            }

            // For a full block, the extra events go on into the next one. Example: with a crowd at
            // sample 0, event number maxEventsPerBlock + 1 goes to block 1.
            if (inBlock == MidiTimeline::maxEventsPerBlock)
            {
                blockStart += blockSize;
                inBlock = 0;
            }

            // A spilled event takes the start of the block it went to. An event whose own time
            // lies in that block anyway, say sample 600 after a spill into block 1, keeps position
            // 88 and is counted with the spilled ones.
            const auto sample = std::max (event.sample, blockStart);
            ++inBlock;
            placed.push_back ({ (int) (sample / blockSize), (int) (sample % blockSize), event.message });
        }

        return placed;
    }

    /** A track of random messages, tempo changes, time signatures, text and sysex
        events, with running status, crowds on one tick and long pauses. At one tick
        note-offs come before note-ons, as sequencers write them. */
    SmfBytes::Bytes randomTrack (juce::Random& random, bool withTempo)
    {
        SmfBytes::Bytes body;
        juce::uint8 lastStatus = 0;
        // Between 1 and 60 moments, each at its own tick.
        const int moments = 1 + random.nextInt (60);

        for (int m = 0; m < moments; ++m)
        {
            // The first moment sits at tick 0. After that, 40% of moments come one tick later, 50%
            // come 1 to 200 ticks later, and 10% come 1 to 2000 ticks later.
            const int roll = random.nextInt (100);
            // Each moment its own tick (the next one, often), so that note-offs never follow a note-on at one tick.
            auto delta = (std::uint32_t) (m == 0 ? 0 : roll < 40 ? 1 : roll < 90 ? 1 + random.nextInt (200) : random.nextInt (2000) + 1);
            // 3% of moments are crowds of 300 to 1799 events, so that blocks overflow; the rest
            // hold 1 to 6 events.
            const int count = random.nextInt (100) < 3 ? 300 + random.nextInt (1500) : 1 + random.nextInt (6);
            std::vector<SmfBytes::Bytes> offs, others;

            for (int e = 0; e < count; ++e)
            {
                const auto channel = (juce::uint8) random.nextInt (16);
                const auto key = (juce::uint8) random.nextInt (128);
                const int kind = random.nextInt (100);

                // Note-ons use velocities 1 to 127, because a note-on with velocity 0 is collected
                // as a note-off below. Without withTempo, rolls 80 and 81 fall through to the time
                // signature.
                if (kind < 30)       others.push_back ({ (juce::uint8) (0x90 | channel), key, (juce::uint8) (1 + random.nextInt (127)) });
                else if (kind < 45)  offs.push_back ({ (juce::uint8) (0x80 | channel), key, (juce::uint8) random.nextInt (128) });
                else if (kind < 55)  offs.push_back ({ (juce::uint8) (0x90 | channel), key, 0 });
                else if (kind < 65)  others.push_back ({ (juce::uint8) (0xb0 | channel), key, (juce::uint8) random.nextInt (128) });
                else if (kind < 70)  others.push_back ({ (juce::uint8) (0xc0 | channel), key });
                else if (kind < 75)  others.push_back ({ (juce::uint8) (0xd0 | channel), key });
                else if (kind < 80)  others.push_back ({ (juce::uint8) (0xe0 | channel), key, (juce::uint8) random.nextInt (128) });
                else if (kind < 82 && withTempo)
                    others.push_back ({ 0xff, 0x51, 0x03, (juce::uint8) random.nextInt (4), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256) });
                else if (kind < 84)  others.push_back ({ 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 });
                else if (kind < 94)  others.push_back ({ 0xff, 0x01, 0x03, 'a', 'b', 'c' });
                else                 others.push_back ({ 0xf0, 0x04, 0x7e, 0x7f, 0x09, 0xf7 });
            }

            // Note-offs first, then the rest in the order they came.
            for (auto* group : { &offs, &others })
                for (auto event : *group)
                {
                    // Running status now and then, for channel messages after one of the same status.
                    if (event[0] < 0xf0 && event[0] == lastStatus && random.nextBool())
                        event.erase (event.begin());
                    else if (event[0] < 0xf0)
                        lastStatus = event[0];

                    // Only the first event of a moment carries the delta; the rest follow at delta
                    // 0 on the same tick.
                    SmfBytes::appendEvent (body, delta, event);
                    delta = 0;
                }
        }

        return body;
    }
}

TEST (MidiTimeline, PlacesEveryEventWhereTheFrameworksReaderPlacedIt)
{
    // Ticks of many lengths: so short that several fall on one sample, long, SMPTE.
    const std::uint16_t divisions[] = { 1, 96, 480, 0x7fff, 0xe728, 0xe250 };
    // A fixed seed, so each run builds the same 60 files.
    juce::Random random (20240517);

    for (int fileNumber = 0; fileNumber < 60; ++fileNumber)
    {
        SCOPED_TRACE ("file " + std::to_string (fileNumber));
        std::vector<SmfBytes::Bytes> tracks;
        const int numTracks = 1 + random.nextInt (6);

        for (int t = 0; t < numTracks; ++t)
            tracks.push_back (randomTrack (random, random.nextInt (3) == 0));

        // Each division is used for 10 of the 60 files.
        const auto bytes = SmfBytes::file (divisions[fileNumber % 6], tracks);
        const auto expected = placedByTheFrameworksReader (bytes);

        MidiTimeline timeline;
        ASSERT_TRUE (readInto (timeline, bytes).wasOk());
        const int lastBlock = expected.empty() ? 0 : expected.back().block;
        // The expected end sample is one past the last placed event, or 0 when the file places
        // nothing.
        EXPECT_EQ (timeline.getEndSample(), expected.empty() ? 0 : (juce::int64) lastBlock * blockSize + expected.back().position + 1);

        // One block beyond the last expected event, so any event handed out too late is counted.
        const auto handed = playAll (timeline, lastBlock + 2);
        ASSERT_EQ (handed.size(), expected.size());

        for (size_t i = 0; i < handed.size(); ++i)
        {
            const auto& a = handed[i];
            const auto& b = expected[i];
            // The message bytes are compared exactly, together with block and position, so the
            // first event that differs stops the test and prints both events.
            ASSERT_TRUE (a.block == b.block && a.position == b.position
                         && a.message.getRawDataSize() == b.message.getRawDataSize()
                         && std::memcmp (a.message.getRawData(), b.message.getRawData(), (size_t) b.message.getRawDataSize()) == 0)
                << "event " << i << ": block " << a.block << " at " << a.position << " " << a.message.getDescription()
                << ", expected block " << b.block << " at " << b.position << " " << b.message.getDescription();
        }
    }
}

TEST (MidiTimeline, ReadsTracksByTheFormatsRules)
{
    using Bytes = SmfBytes::Bytes;
    const Bytes noteOn { 0x90, 0x45, 0x64 };

    struct Case
    {
        const char* name;
        Bytes body;                 // the track, without its end-of-track event
        const char* refusal;        // nullptr: it plays, and the A4 at tick 96 sounds
    };

    // The A4 at tick 96 is what every playable case must hand out last.
    auto withNote = [&] (Bytes before) { SmfBytes::appendEvent (before, 96, noteOn); return before; };
    auto event = [] (std::uint32_t delta, const Bytes& bytes) { Bytes b; SmfBytes::appendEvent (b, delta, bytes); return b; };
    // The helpers build the track bodies that the case table uses.
    auto concat = [] (Bytes a, const Bytes& b) { a.insert (a.end(), b.begin(), b.end()); return a; };

    const Case cases[] = {
        // (A sysex without F7, unknown chunks, many tracks and the faults that stop a
        // track are in the render tool's own table.)
        { "sysex in two packets",        withNote (concat (event (0, { 0xf0, 0x02, 0x7e, 0x7f }), event (0, { 0xf7, 0x02, 0x09, 0xf7 }))), nullptr },
        { "meta of a 4-byte length",     withNote (event (0, { 0xff, 0x01, 0x80, 0x80, 0x80, 0x01, 'x' })),         nullptr },
        { "running status after a meta", concat (event (0, { 0x90, 0x40, 0x00 }), concat (event (0, { 0xff, 0x01, 0x01, 'x' }), event (96, { 0x45, 0x64 }))), nullptr },
        // Not played, so nothing is lost where the chunk ends inside them.
        { "text running past the end",   concat (withNote ({}), event (0, { 0xff, 0x01, 0x7f, 'a' })),              nullptr },
        { "sysex running past the end",  concat (withNote ({}), event (0, { 0xf0, 0x7f, 0x01 })),                   nullptr },
        { "a delta time and no event",   concat (withNote ({}), Bytes { 0x81 }),                                     nullptr },
        { "five-byte length",            withNote (event (0, { 0xff, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'x' })),   "malformed event at tick 0 (a length longer than 4 bytes, in track 1)" },
        { "note cut off",                concat (withNote ({}), event (10, { 0x90, 0x3c })),                         "malformed event at tick 106 (cut off by the end of its track, in track 1)" },
        { "tempo cut off",               concat (withNote ({}), event (0, { 0xff, 0x51, 0x03, 0x07 })),              "malformed tempo event at tick 96 (it must hold 3 bytes)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The chunk ends where the body does: no end-of-track event is added.
        const auto bytes = SmfBytes::join ({ SmfBytes::header (1, 1, 96), SmfBytes::chunk ("MTrk", c.body) });

        MidiTimeline timeline;
        const auto result = readInto (timeline, bytes);

        if (c.refusal != nullptr)
        {
            ASSERT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.refusal);
            EXPECT_EQ (timeline.getEndSample(), 0);
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // 96 ticks a quarter at 120 BPM: tick 96 is 0.5 s, sample 22050, in block 43.
        const auto handed = playAll (timeline, 44);
        ASSERT_FALSE (handed.empty());
        const auto& last = handed.back();
        EXPECT_EQ (last.block * blockSize + last.position, 22050);
        EXPECT_TRUE (last.message.isNoteOn() && last.message.getNoteNumber() == 0x45 && last.message.getVelocity() == 0x64)
            << last.message.getDescription();
    }
}

TEST (MidiTimeline, ReadsTheChunksOfAFileByTheFormatsRules)
{
    using Bytes = SmfBytes::Bytes;
    Bytes noteBody;
    SmfBytes::appendEvent (noteBody, 96, { 0x90, 0x45, 0x64 });
    const auto noteTrack = SmfBytes::track (noteBody);
    const auto emptyTrack = SmfBytes::track ({});
    const auto sequencerChunk = SmfBytes::chunk ("XFIH", { 0x00, 0x01, 0x02 });

    // The 6-byte header is followed by two extra bytes, which the case expects to be skipped.
    auto longHeader = SmfBytes::chunk ("MThd", { 0x00, 0x01, 0x00, 0x01, 0x00, 0x60, 0xaa, 0xbb });
    auto riff = SmfBytes::join ({ SmfBytes::header (0, 1, 96), noteTrack });
    // The RIFF size is left at 0, and the data size is written as a single low byte, which holds
    // riff.size() only while it is under 256.
    Bytes rmid { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', (juce::uint8) riff.size(), 0, 0, 0 };
    rmid.insert (rmid.end(), riff.begin(), riff.end());

    struct Case { const char* name; Bytes bytes; const char* refusal; };
    const Case cases[] = {
        { "a header of 8 bytes",          SmfBytes::join ({ longHeader, noteTrack }),                              nullptr },
        { "wrapped in RIFF",              rmid,                                                                    nullptr },
        { "bytes after the last track",   SmfBytes::join ({ SmfBytes::header (1, 1, 96), noteTrack, Bytes { 0, 0, 0 } }), nullptr },
        { "no header",                    noteTrack,                                                               "not a Standard MIDI File" },
        { "a header of 4 bytes",          SmfBytes::join ({ SmfBytes::chunk ("MThd", { 0, 1, 0, 1 }), noteTrack }), "not a Standard MIDI File (its header holds 4 bytes, not 6)" },
        { "format 3",                     SmfBytes::join ({ SmfBytes::header (3, 1, 96), noteTrack }),             "not a usable MIDI file (format 3; there are formats 0, 1 and 2)" },
        { "format 0 of two tracks",       SmfBytes::join ({ SmfBytes::header (0, 2, 96), noteTrack, noteTrack }),  "not a usable MIDI file (format 0 with 2 tracks; format 0 holds exactly one)" },
        { "a track too few",              SmfBytes::join ({ SmfBytes::header (1, 2, 96), sequencerChunk, noteTrack }), "cut short (its header declares 2 tracks, the file holds 1)" },
        { "a track too many",             SmfBytes::join ({ SmfBytes::header (1, 1, 96), noteTrack, emptyTrack }), "holds more tracks than the 1 its header declares" },
        { "the last track cut short",     SmfBytes::join ({ SmfBytes::header (1, 2, 96), emptyTrack, Bytes (noteTrack.begin(), noteTrack.end() - 2) }),
                                          "cut short (track 2 declares 8 bytes, 6 are left)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiTimeline timeline;
        const auto result = readInto (timeline, c.bytes);

        if (c.refusal != nullptr)
        {
            ASSERT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.refusal);
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        const auto handed = playAll (timeline, 44);
        // Exactly one event is expected, so unknown chunks, padding and RIFF wrapping must add
        // nothing that plays.
        ASSERT_EQ (handed.size(), 1u);
        EXPECT_EQ (handed[0].block * blockSize + handed[0].position, 22050);
        EXPECT_TRUE (handed[0].message.isNoteOn());
    }
}
