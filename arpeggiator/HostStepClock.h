// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SongPosition.h"

#include <cstdint>

/** Where the arpeggiator's steps fall while a plug-in host gives the tempo. With the
    host's transport running they lie on the song's grid: step k at k step lengths from
    the song's start (odd steps moved by the swing), so they fall on the same samples of
    the song whatever the block sizes and whenever playback or an export began. With the
    transport standing still (or no position given) a grid of the host's tempo runs on
    from where the song stopped, or starts afresh at a first key.

    Steps are counted from the song's start; the arpeggiator's eight steps are that count
    modulo eight, so with eighths the first step falls on each bar of a four-four song.
    Plain arithmetic for the audio thread. */
class HostStepClock
{
public:
    /** One block's grid, in quarter notes. */
    struct Grid
    {
        double quartersPerSample = 0.0;
        double stepQuarters = 0.5;
        double swingQuarters = 0.0;   ///< added to odd steps; may be negative
    };

    /** At the start of a block (length in samples). Returns true when the steps start
        afresh here, and the pattern should too: the transport started, the song jumped
        (a locate, a loop) or the clock was picked up after forget(). A song position that
        strays from where the last block ended by less than that block's length is no
        jump: hosts round, and a tempo change inside a block moves the next start. */
    bool beginBlock (const SongPosition& song, const Grid& grid, int blockLength);

    /** While the transport stands still: the grid's first step falls on sample
        `position` of this block. */
    void startAt (int position);

    /** The next step not yet played if it falls before sample `limit` of this block:
        gives its count from the song's start and its sample (0 if it was due before the
        block; of several such, only the latest), and marks it played. */
    bool takeStepBefore (int limit, std::int64_t& step, int& position);

    /** After the block's last sample. */
    void endBlock (int blockLength);

    /** The next block picks the clock up afresh. */
    void forget() noexcept { running = false; }

    bool isRunning() const noexcept { return running; }
    bool followsSong() const noexcept { return running && onSong; }

    /** The step's place in the arpeggiator's eight. */
    static int stepInCycle (std::int64_t step, int numSteps);

private:
    double onsetOf (std::int64_t step) const;
    int samplesUntil (double quarters) const;
    std::int64_t firstStepFrom (int position) const;

    Grid grid;
    bool running = false;
    bool onSong = false;
    double blockStart = 0.0;     // the block's first sample, in quarters
    double expectedStart = 0.0;  // where the last block ended
    std::int64_t lastStep = -1;  // the last step played
};
