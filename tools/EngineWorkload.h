#pragma once

#include "OfflineRenderer.h"

/** The fixed loads the engine is measured and checked under, at 44100 Hz in blocks of
    512 samples. Each sets the engine up, then hands its notes to the first block;
    after a second of rendering the load is steady. */
class EngineWorkload
{
public:
    enum class Kind
    {
        sweptFilterChord,   ///< 24 voices (8 notes on saw, square, sine), filter envelope depth 0.5
        fixedFilterChord,   ///< the same with depth 0: coefficients once per block
        arpeggiatedChord    ///< the arpeggiator running a four-note chord
    };

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    /** Message-thread part: waveshapes and parameters. */
    static void prepare (OfflineRenderer& renderer, Kind kind);

    /** The notes the first block receives, all at sample 0. */
    static juce::MidiBuffer openingNotes (Kind kind);

    static const char* getName (Kind kind);
};
