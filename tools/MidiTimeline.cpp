#include "MidiTimeline.h"

#include "TempoMap.h"
#include "engine/MidiBlockAppend.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Far beyond any render that is allowed, and far from overflowing when a tail is
        added: a file that places an event later is refused by its length. */
    constexpr double latestSample = 4.0e18;

    juce::String describeMissingFile (const juce::File& file)
    {
        if (file.isDirectory())
            return "is a folder, not a MIDI file";

        return file.exists() ? "cannot be read" : "no such file";
    }

    /** At one instant note-ons go last: a note that ends where the same key starts
        again must not cut the new note, and controllers set up the note they meet. */
    int orderAtSameSample (const juce::MidiMessage& message)
    {
        return message.isNoteOn() ? 1 : 0;
    }

    bool isMetaOrSysEx (const juce::MidiMessage& message)
    {
        return message.isMetaEvent() || message.isSysEx();
    }

    /** A status byte followed by data bytes of 0..127: a byte with its top bit set in
        a data position belongs to no message (the reader takes it in anyway, and a
        note of 255 would play louder than any real one). */
    juce::Result checkDataBytes (const juce::MidiFile& file)
    {
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            for (const auto* holder : *file.getTrack (t))
            {
                const auto& message = holder->message;

                if (isMetaOrSysEx (message))
                    continue;

                const auto* data = message.getRawData();

                for (int i = 1; i < message.getRawDataSize(); ++i)
                    if (data[i] > 127)
                        return juce::Result::fail ("malformed event at tick " + juce::String ((juce::int64) message.getTimeStamp())
                                                   + " (data byte " + juce::String (data[i]) + ", above 127, in track "
                                                   + juce::String (t + 1) + ")");
            }
        }

        return juce::Result::ok();
    }

    juce::int64 toSample (double seconds, double rate)
    {
        const auto position = std::max (0.0, seconds) * rate;
        return position < latestSample ? (juce::int64) std::llround (position) : (juce::int64) latestSample;
    }
}

void MidiTimeline::clear()
{
    events.clear();
    nextEvent = 0;
    endSample = 0;
}

juce::Result MidiTimeline::load (const juce::File& midiFile, double rate, int blockSize)
{
    clear();
    juce::FileInputStream stream (midiFile);

    if (midiFile.isDirectory() || ! stream.openedOk())
        return juce::Result::fail (describeMissingFile (midiFile));

    return read (stream, rate, blockSize);
}

juce::Result MidiTimeline::read (juce::InputStream& stream, double rate, int blockSize)
{
    clear();
    sampleRate = rate;
    juce::MidiFile file;

    // The file is played as written: no note-offs are invented for unmatched note-ons.
    if (! file.readFrom (stream, false))
        return juce::Result::fail ("not a Standard MIDI File");

    auto checked = checkDataBytes (file);
    TempoMap tempoMap;

    if (checked.wasOk())
        checked = tempoMap.build (file);

    if (checked.failed())
        return checked;

    setEvents (file, tempoMap);
    limitEventsPerBlock (blockSize);
    endSample = events.empty() ? 0 : events.back().sample + 1;
    return juce::Result::ok();
}

void MidiTimeline::setEvents (const juce::MidiFile& fileInTicks, const TempoMap& tempoMap)
{
    for (int t = 0; t < fileInTicks.getNumTracks(); ++t)
    {
        for (const auto* holder : *fileInTicks.getTrack (t))
        {
            const auto& message = holder->message;

            // Meta events (tempo, names, end of track) and sysex are not for the synthesiser.
            if (isMetaOrSysEx (message))
                continue;

            events.push_back ({ toSample (tempoMap.toSeconds (message.getTimeStamp()), sampleRate), message });
        }
    }

    // Tracks are merged in time; at equal times they keep their file order.
    std::stable_sort (events.begin(), events.end(), [] (const TimedMessage& a, const TimedMessage& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;

        return orderAtSameSample (a.message) < orderAtSameSample (b.message);
    });
}

void MidiTimeline::limitEventsPerBlock (int blockSize)
{
    // Blocks start at multiples of the block size; the events are in time order.
    juce::int64 blockStart = 0;
    int inBlock = 0;

    for (auto& event : events)
    {
        const auto ownBlockStart = event.sample - event.sample % blockSize;

        if (ownBlockStart > blockStart)
        {
            blockStart = ownBlockStart;
            inBlock = 0;
        }

        if (inBlock == maxEventsPerBlock)
        {
            blockStart += blockSize;
            inBlock = 0;
        }

        event.sample = std::max (event.sample, blockStart);
        ++inBlock;
    }
}

juce::int64 MidiTimeline::getLengthWithTail (double tailSeconds) const
{
    return endSample + (juce::int64) std::llround (tailSeconds * sampleRate);
}

void MidiTimeline::fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block)
{
    block.clear();
    const auto blockEnd = blockStart + numSamples;

    while (nextEvent < events.size() && events[nextEvent].sample < blockEnd)
    {
        const auto& event = events[nextEvent++];
        // The timeline's events come in order.
        MidiBlockAppend::append (block, event.message.getRawData(), event.message.getRawDataSize(),
                                 (int) std::max<juce::int64> (0, event.sample - blockStart));
    }
}
