// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a plug-in host says of its song at the first sample of one audio block: the
    tempo, and where the song is while its transport runs. The plug-in hands it to the
    engine with each block; the program has none. */
struct SongPosition
{
    double bpm = 0.0;           ///< quarter notes a minute; 0 when the host gives none
    bool hasPosition = false;   ///< ppqPosition is the host's word
    double ppqPosition = 0.0;   ///< quarter notes from the song's start (negative in a count-in)
    bool isPlaying = false;     ///< the transport runs

    /** Tempos beyond these are held to them: a host's nonsense must not stall the step
        clock or crowd a block with thousands of steps. */
    static constexpr double slowestBpm = 1.0;
    static constexpr double fastestBpm = 999.0;

    /** Far enough for any song, near enough that a sample is still told apart. */
    static constexpr double farthestPosition = 1.0e9;

    bool hasTempo() const noexcept { return bpm > 0.0; }

    /** From the host's play head; a tempo or position that is not a usable number
        counts as not given. */
    static SongPosition from (const juce::AudioPlayHead::PositionInfo& info) noexcept;
};
