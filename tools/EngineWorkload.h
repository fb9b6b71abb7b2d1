// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "headless/OfflineRenderer.h"

/** The fixed loads the engine is measured and checked under, at 44100 Hz in blocks of
    512 samples. Each sets the engine up, then feeds its notes block by block; a second
    after the first block the load is steady. */
class EngineWorkload
{
public:
    enum class Kind
    {
        sweptFilterChord,   ///< 24 voices (8 notes on saw, square, sine), filter envelope depth 0.5
        fixedFilterChord,   ///< the same with depth 0: coefficients once per block
        arpeggiatedChord,   ///< the arpeggiator running a four-note chord
        movingFilterChord,  ///< as the first, with an envelope that never settles: a new cutoff every sample
        bandLimitedMovingChord,  ///< the same sweep on saw, square and saw: 24 band-limited voices
        bandLimitedSettledChord  ///< those voices with the cutoff come to rest in the sustain
    };

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    explicit EngineWorkload (Kind kind);

    /** Message-thread part: waveshapes and parameters. */
    void prepare (OfflineRenderer& renderer) const;

    /** The MIDI of block `blockIndex`, counted from the first block after prepare(). */
    const juce::MidiBuffer& midiForBlock (juce::int64 blockIndex) const;

    const char* getName() const;

private:
    const Kind kind;
    juce::MidiBuffer notes;
    const juce::MidiBuffer nothing;
};
