// SPDX-License-Identifier: GPL-3.0-or-later
#include "arpeggiator/HostStepClock.h"

#include <gtest/gtest.h>

#include <vector>

// The host's song position turned into step samples: what counts as a jump, and steps
// on block boundaries when a host rounds its positions.

namespace
{
    constexpr double rate = 48000.0;

    HostStepClock::Grid eighthsAt (double bpm)
    {
        HostStepClock::Grid grid;
        grid.quartersPerSample = bpm / 60.0 / rate;
        grid.stepQuarters = 0.5;
        return grid;
    }

    SongPosition playingAt (double ppq, double bpm = 120.0)
    {
        SongPosition song;
        song.bpm = bpm;
        song.hasPosition = true;
        song.ppqPosition = ppq;
        song.isPlaying = true;
        return song;
    }

    std::vector<std::int64_t> stepsIn (HostStepClock& clock, int blockLength)
    {
        std::vector<std::int64_t> steps;
        std::int64_t step = 0;
        int position = 0;
        while (clock.takeStepBefore (blockLength, step, position))
            steps.push_back (step);
        clock.endBlock (blockLength);
        return steps;
    }
}

TEST (HostStepClock, StartsAfreshOnlyWhereTheSongReallyMoved)
{
    // After a block of 512 at 120 BPM from position 4 the song is expected at 4.0213.
    constexpr int block = 512;
    const double expected = 4.0 + block / 24000.0;

    struct Case { const char* what; SongPosition next; bool afresh; };
    const Case cases[] {
        { "where the block ended",              playingAt (expected),          false },
        { "a host's rounding away",             playingAt (expected + 1.0e-4), false },
        { "a tempo change inside the block",    playingAt (expected - 0.01),   false },
        { "a loop back to the bar",             playingAt (0.0),               true },
        { "a locate forward",                   playingAt (16.0),              true },
        { "the transport stopped: runs on",     [&] { auto s = playingAt (expected); s.isPlaying = false; return s; }(), false },
        { "no position: runs on",               [&] { auto s = playingAt (expected); s.hasPosition = false; return s; }(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostStepClock clock;
        EXPECT_TRUE (clock.beginBlock (playingAt (4.0), eighthsAt (120.0), block));
        stepsIn (clock, block);
        EXPECT_EQ (clock.beginBlock (c.next, eighthsAt (120.0), block), c.afresh);
    }

    // Back from standing still: the song's position counts afresh.
    HostStepClock clock;
    auto stopped = playingAt (4.0);
    stopped.isPlaying = false;
    clock.beginBlock (stopped, eighthsAt (120.0), block);
    stepsIn (clock, block);
    EXPECT_TRUE (clock.beginBlock (playingAt (4.0), eighthsAt (120.0), block));
}

TEST (HostStepClock, AStepOnABlockBoundaryIsPlayedOnceWhateverTheHostRounds)
{
    // 12000 samples an eighth: step 1 falls on the first sample of the second block
    // of 12000. A host's position for that block a hair either side of 0.5 must give
    // that step once, neither twice nor never.
    for (double error : { -1.0e-9, 0.0, 1.0e-9, -2.0e-5, 2.0e-5 })
    {
        SCOPED_TRACE (error);
        HostStepClock clock;
        clock.beginBlock (playingAt (0.0), eighthsAt (120.0), 12000);
        auto steps = stepsIn (clock, 12000);
        clock.beginBlock (playingAt (0.5 + error), eighthsAt (120.0), 12000);
        const auto second = stepsIn (clock, 12000);
        steps.insert (steps.end(), second.begin(), second.end());
        EXPECT_EQ (steps, (std::vector<std::int64_t> { 0, 1 }));
    }
}

TEST (HostStepClock, NoBurstOfStepsWhenTheGridOrThePositionMoves)
{
    // Eighths for a bar, then sixteenths: the next step is the next sixteenth from
    // here, not every sixteenth since the song's start. And a host a little ahead of
    // where the last block ended gives one step at the block's start, not all it skipped.
    HostStepClock clock;
    clock.beginBlock (playingAt (0.0), eighthsAt (120.0), 96000);
    EXPECT_EQ (stepsIn (clock, 96000), (std::vector<std::int64_t> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    auto sixteenths = eighthsAt (120.0);
    sixteenths.stepQuarters = 0.25;
    clock.beginBlock (playingAt (4.0), sixteenths, 6000);
    EXPECT_EQ (stepsIn (clock, 6000), (std::vector<std::int64_t> { 16 }));

    HostStepClock fast;
    auto fastGrid = eighthsAt (999.0);
    fastGrid.stepQuarters = 4.0 / 24.0;
    fast.beginBlock (playingAt (0.0), fastGrid, 8192);
    const auto first = stepsIn (fast, 8192);
    const double end = 8192 * fastGrid.quartersPerSample;
    fast.beginBlock (playingAt (end + 0.9 * 8192 * fastGrid.quartersPerSample), fastGrid, 8192);
    std::int64_t step = 0;
    int position = -1;
    ASSERT_TRUE (fast.takeStepBefore (8192, step, position));
    EXPECT_EQ (position, 0);
    ASSERT_TRUE (fast.takeStepBefore (8192, step, position));
    EXPECT_GT (position, 0) << "more than one step at the block's start";
    EXPECT_GT (first.size(), 1u);
}
