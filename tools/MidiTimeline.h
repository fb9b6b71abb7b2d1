#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The channel messages of a Standard MIDI File, all tracks merged, each placed at
    its exact sample position for one sample rate. Hands them out block by block. */
class MidiTimeline
{
public:
    /** Reads and places the file's events; on failure the result says why and the
        timeline is left empty. */
    juce::Result load (const juce::File& midiFile, double sampleRate);

    /** The sample just after the last event; 0 for a file without channel messages. */
    juce::int64 getEndSample() const noexcept { return endSample; }

    /** Replaces `block` with the events in [blockStart, blockStart + numSamples), at
        positions relative to blockStart. Blocks must be asked for in order. */
    void fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block);

private:
    /** Places the channel messages of a file whose timestamps are in seconds. */
    void setEvents (const juce::MidiFile& fileInSeconds, double sampleRate);

    struct TimedMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<TimedMessage> events;
    size_t nextEvent = 0;
    juce::int64 endSample = 0;
};
