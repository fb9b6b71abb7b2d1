#include "MidiTimeline.h"

#include <algorithm>
#include <cmath>

namespace
{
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
}

juce::Result MidiTimeline::load (const juce::File& midiFile, double sampleRate)
{
    events.clear();
    nextEvent = 0;
    endSample = 0;

    juce::FileInputStream stream (midiFile);

    if (midiFile.isDirectory() || ! stream.openedOk())
        return juce::Result::fail (describeMissingFile (midiFile));

    juce::MidiFile file;

    // The file is played as written: no note-offs are invented for unmatched note-ons.
    if (! file.readFrom (stream, false))
        return juce::Result::fail ("not a Standard MIDI File");

    if (file.getTimeFormat() == 0)
        return juce::Result::fail ("not a usable MIDI file (its time division is 0)");

    file.convertTimestampTicksToSeconds();
    setEvents (file, sampleRate);
    return juce::Result::ok();
}

void MidiTimeline::setEvents (const juce::MidiFile& fileInSeconds, double sampleRate)
{
    events.clear();
    nextEvent = 0;

    for (int t = 0; t < fileInSeconds.getNumTracks(); ++t)
    {
        for (const auto* holder : *fileInSeconds.getTrack (t))
        {
            const auto& message = holder->message;

            // Meta events (tempo, names, end of track) and sysex are not for the synthesiser.
            if (message.isMetaEvent() || message.isSysEx())
                continue;

            const auto sample = (juce::int64) std::llround (std::max (0.0, message.getTimeStamp()) * sampleRate);
            events.push_back ({ sample, message });
        }
    }

    // Tracks are merged in time; at equal times they keep their file order.
    std::stable_sort (events.begin(), events.end(), [] (const TimedMessage& a, const TimedMessage& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;

        return orderAtSameSample (a.message) < orderAtSameSample (b.message);
    });

    endSample = events.empty() ? 0 : events.back().sample + 1;
}

void MidiTimeline::fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block)
{
    block.clear();
    const auto blockEnd = blockStart + numSamples;

    while (nextEvent < events.size() && events[nextEvent].sample < blockEnd)
    {
        const auto& event = events[nextEvent++];
        block.addEvent (event.message, (int) std::max<juce::int64> (0, event.sample - blockStart));
    }
}
