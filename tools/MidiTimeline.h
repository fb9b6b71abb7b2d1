// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MergedTrackEvents.h"
#include "SmfFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The channel messages of a Standard MIDI File, all tracks merged, each placed at
    its exact sample position for one sample rate. Hands them out block by block.

    The file is held as its bytes and its events are read from them as the blocks ask
    for them, so the memory taken stays near the file's size however many events it
    holds. A file is checked through before it is taken: a malformed one is refused
    with its reason before anything is played. */
class MidiTimeline
{
public:
    /** The most events one block is given. A file that crowds more into one block
        (no instrument sends that many) has the rest wait for the next block, in
        order: the engine's cost for a block grows with the square of its events. */
    static constexpr int maxEventsPerBlock = 1024;

    MidiTimeline() = default;

    /** Reads and places the file's events for blocks of the given size; on failure
        the result says why and the timeline is left empty. */
    juce::Result load (const juce::File& midiFile, double rate, int blockSize);

    /** The same from bytes already open, such as a file's whole contents. */
    juce::Result read (juce::InputStream& stream, double rate, int blockSize);

    /** The sample just after the last event; 0 for a file without channel messages. */
    juce::int64 getEndSample() const noexcept { return endSample; }

    /** The samples of a render that plays every event and then rings on for the tail. */
    juce::int64 getLengthWithTail (double tailSeconds) const;

    /** Replaces `block` with the events in [blockStart, blockStart + numSamples), at
        positions relative to blockStart. Blocks must be asked for in order, each of
        the block size given at loading but the last. */
    void fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block);

private:
    /** Reads every event once: the reasons a file is refused, in the order of tracks. */
    juce::Result checkEvents() const;

    /** Back to the first event. */
    void rewind();

    /** Takes the next event into `upcoming`, moving it to a later block when its own
        already holds maxEventsPerBlock. */
    void advance();

    void clear();

    SmfFile file;
    std::unique_ptr<MergedTrackEvents> merged;
    MergedTrackEvents::Placed upcoming {};
    bool hasUpcoming = false;

    // Where the events beyond maxEventsPerBlock of a block go: blocks start at
    // multiples of the block size.
    juce::int64 limitedBlockStart = 0;
    int eventsInLimitedBlock = 0;

    juce::int64 endSample = 0;
    double sampleRate = 44100.0;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (MidiTimeline)
};
