// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostStepClock.h"

#include <cmath>
#include <limits>

namespace
{
    // A step whose sample works out a hair below a whole number (the song position comes
    // in quarters) belongs to that sample, not the next.
    constexpr double sampleTolerance = 1.0e-6;

    // Positions strayed by less than this, in quarters, are never taken for a jump.
    constexpr double smallestJump = 1.0 / 32.0;
}

bool HostStepClock::beginBlock (const SongPosition& song, const Grid& newGrid, int blockLength)
{
    // Steps are counted in step lengths: a new resolution counts them anew from here.
    const bool newSteps = newGrid.stepQuarters != grid.stepQuarters;
    grid = newGrid;
    const bool playing = song.hasPosition && song.isPlaying;
    bool afresh;

    if (playing)
    {
        const double tolerance = std::max (smallestJump, blockLength * grid.quartersPerSample);
        afresh = ! running || ! onSong || std::abs (song.ppqPosition - expectedStart) > tolerance;
        blockStart = song.ppqPosition;
    }
    else
    {
        // Stopped: the grid runs on from where the song (or this clock) left off.
        afresh = ! running;
        blockStart = running ? expectedStart : 0.0;
    }

    running = true;
    onSong = playing;

    if (afresh || newSteps)
        lastStep = firstStepFrom (0) - 1;

    return afresh;
}

void HostStepClock::startAt (int position)
{
    blockStart = -position * grid.quartersPerSample;
    lastStep = -1;
}

bool HostStepClock::takeStepBefore (int limit, std::int64_t& step, int& position)
{
    // Of steps already due when the block began (a host's position a little ahead of
    // where the last block ended) only the latest is played, at the block's start.
    std::int64_t next = lastStep + 1;

    while (samplesUntil (onsetOf (next + 1)) < 0)
        ++next;

    const int due = samplesUntil (onsetOf (next));

    if (due >= limit)
        return false;

    lastStep = next;
    step = next;
    position = std::max (0, due);
    return true;
}

void HostStepClock::endBlock (int blockLength)
{
    expectedStart = blockStart + blockLength * grid.quartersPerSample;
}

int HostStepClock::stepInCycle (std::int64_t step, int numSteps)
{
    return (int) (((step % numSteps) + numSteps) % numSteps);
}

double HostStepClock::onsetOf (std::int64_t step) const
{
    return (double) step * grid.stepQuarters + ((step & 1) != 0 ? grid.swingQuarters : 0.0);
}

int HostStepClock::samplesUntil (double quarters) const
{
    // The first sample at or after that point of the song.
    const double samples = std::ceil ((quarters - blockStart) / grid.quartersPerSample - sampleTolerance);
    constexpr double highest = (double) std::numeric_limits<int>::max();

    if (! (samples < highest))
        return std::numeric_limits<int>::max();

    return samples > -highest ? (int) samples : -std::numeric_limits<int>::max();
}

std::int64_t HostStepClock::firstStepFrom (int position) const
{
    // The swing moves a step by less than half a step, so the search starts one step
    // before the grid line and goes up.
    const double from = blockStart + position * grid.quartersPerSample;
    auto step = (std::int64_t) std::floor (from / grid.stepQuarters) - 1;

    while (samplesUntil (onsetOf (step)) < position)
        ++step;

    return step;
}
