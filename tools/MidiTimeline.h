#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class TempoMap;

/** The channel messages of a Standard MIDI File, all tracks merged, each placed at
    its exact sample position for one sample rate. Hands them out block by block. */
class MidiTimeline
{
public:
    /** The most events one block is given. A file that crowds more into one block
        (no instrument sends that many) has the rest wait for the next block, in
        order: the engine's cost for a block grows with the square of its events. */
    static constexpr int maxEventsPerBlock = 1024;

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
    /** Places the channel messages of a file whose timestamps are in ticks. */
    void setEvents (const juce::MidiFile& fileInTicks, const TempoMap& tempoMap);

    /** Moves the events beyond maxEventsPerBlock of a block to the start of the next. */
    void limitEventsPerBlock (int blockSize);

    void clear();

    struct TimedMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<TimedMessage> events;
    size_t nextEvent = 0;
    juce::int64 endSample = 0;
    double sampleRate = 44100.0;
};
