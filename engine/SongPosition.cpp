// SPDX-License-Identifier: GPL-3.0-or-later
#include "SongPosition.h"

#include <cmath>

// Reads the host's play head into a SongPosition; a tempo or position that is absent, non-finite
// or out of range stays unset.
SongPosition SongPosition::from (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    SongPosition song;

    // A host tempo of 2000 becomes 999; zero or below leaves bpm 0, so hasTempo() is false.
    if (const auto bpm = info.getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        song.bpm = juce::jlimit (slowestBpm, fastestBpm, *bpm);

    if (const auto ppq = info.getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq) && std::abs (*ppq) < farthestPosition)
    {
        song.hasPosition = true;
        song.ppqPosition = *ppq;
    }

    song.isPlaying = info.getIsPlaying();
    return song;
}
