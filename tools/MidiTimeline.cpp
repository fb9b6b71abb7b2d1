// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiTimeline.h"

#include "engine/MidiBlockAppend.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr juce::uint8 tempoType = 0x51;

    juce::String describeMissingFile (const juce::File& file)
    {
        if (file.isDirectory())
            return "is a folder, not a MIDI file";

        return file.exists() ? "cannot be read" : "no such file";
    }

    juce::String malformedEvent (double tick, const juce::String& reason, int track)
    {
        // The tick is shown as a whole number and the track counted from 1, so track index 0 reads
        // "in track 1".
        return "malformed event at tick " + juce::String ((juce::int64) tick) + " (" + reason + ", in track "
             + juce::String (track + 1) + ")";
    }

    /** A status byte followed by data bytes of 0..127: a byte with its top bit set in
        a data position belongs to no message (a note of 255 would play louder than
        any real one). */
    int firstDataByteAbove127 (const SmfTrackReader::Event& event)
    {
        // Index 0 is the status byte and is skipped. The first data byte above 127 is returned, or
        // -1 if there is none.
        for (int i = 1; i < event.numBytes; ++i)
            if (event.bytes[i] > 127)
                return event.bytes[i];

        return -1;
    }
}

void MidiTimeline::clear()
{
    // With merged gone, advance gives nothing until rewind builds a new reader.
    merged.reset();
    hasUpcoming = false;
    endSample = 0;
}

juce::Result MidiTimeline::load (const juce::File& midiFile, double rate, int blocks)
{
    clear();
    juce::FileInputStream stream (midiFile);

    // A folder is refused even when a stream on it opened.
    if (midiFile.isDirectory() || ! stream.openedOk())
        return juce::Result::fail (describeMissingFile (midiFile));

    return read (stream, rate, blocks);
}

juce::Result MidiTimeline::read (juce::InputStream& stream, double rate, int blocks)
{
    clear();
    sampleRate = rate;
    blockSize = blocks;

    auto result = file.read (stream);

    // Every event is walked once here, so that a malformed one fails the load before
    // MergedTrackEvents reads any of them.
    if (result.wasOk())
        result = checkEvents();

    if (result.failed())
        return result;

    // The render's length is known before its first block: the events are placed once
    // to find the last, then handed out from the start.
    for (rewind(); hasUpcoming; advance())
        endSample = upcoming.sample + 1;

    // The first walk used up the merged stream; rewind starts a new one at the beginning.
    // endSample is one past the last event's sample after the per-block limit has moved it, and it
    // stays 0 for a file with no messages.
    rewind();
    return juce::Result::ok();
}

juce::Result MidiTimeline::checkEvents() const
{
    const auto timeFormat = file.getTimeFormat();
    // Only the first bad tempo event is kept. It fails the load only after every event has been
    // checked, and only in metrical time.
    juce::String tempoProblem;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        auto reader = file.getTrack (t);
        SmfTrackReader::Event event;

        for (;;)
        {
            const auto step = reader.next (event);

            if (step == SmfTrackReader::Step::end)
                break;

            if (step == SmfTrackReader::Step::malformed)
                return juce::Result::fail (malformedEvent (reader.getTick(), reader.getProblem(), t));

            if (event.kind == SmfTrackReader::Event::Kind::message)
            {
                if (const auto high = firstDataByteAbove127 (event); high >= 0)
                    return juce::Result::fail (malformedEvent (event.tick, "data byte " + juce::String (high) + ", above 127", t));
            }
            else if (event.kind == SmfTrackReader::Event::Kind::meta && event.metaType == tempoType
                     && tempoProblem.isEmpty() && (event.cutShort || TempoClock::readTempo (event.data, event.dataSize) < 0.0))
            {
                tempoProblem = "malformed tempo event at tick " + juce::String ((juce::int64) event.tick) + " (it must hold 3 bytes)";
            }
        }
    }

    if (const auto format = TempoClock::checkTimeFormat (timeFormat); format.failed())
        return format;

    // In SMPTE time tempo events change nothing.
    if (timeFormat > 0 && tempoProblem.isNotEmpty())
        return juce::Result::fail (tempoProblem);

    return juce::Result::ok();
}

void MidiTimeline::rewind()
{
    // Each rewind rereads the file from its start and restarts the per-block count.
    merged = std::make_unique<MergedTrackEvents> (file, sampleRate);
    limitedBlockStart = 0;
    eventsInLimitedBlock = 0;
    advance();
}

void MidiTimeline::advance()
{
    hasUpcoming = merged != nullptr && merged->next (upcoming);

    if (! hasUpcoming)
        return;

    // The events come in time order.
    const auto ownBlockStart = upcoming.sample - upcoming.sample % blockSize;

    // Example with blocks of 512: sample 1300 has its own block at 1024. An event past the limited
    // block starts a fresh count in its own block.
    if (ownBlockStart > limitedBlockStart)
    {
        limitedBlockStart = ownBlockStart;
        eventsInLimitedBlock = 0;
    }

    // A full block pushes the rest into the next one, so limitedBlockStart can run ahead of an
    // event's own block. The max below then places that event later, and order is kept because
    // limitedBlockStart never goes back.
    if (eventsInLimitedBlock == maxEventsPerBlock)
    {
        limitedBlockStart += blockSize;
        eventsInLimitedBlock = 0;
    }

    upcoming.sample = std::max (upcoming.sample, limitedBlockStart);
    ++eventsInLimitedBlock;
}

juce::int64 MidiTimeline::getLengthWithTail (double tailSeconds) const
{
    // The tail is rounded to whole samples: 0.5 s at 44100 Hz adds 22050.
    return endSample + (juce::int64) std::llround (tailSeconds * sampleRate);
}

void MidiTimeline::fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block)
{
    block.clear();
    const auto blockEnd = blockStart + numSamples;

    // Events at or past blockEnd wait for a later call. One left from before blockStart is placed
    // at offset 0.
    for (; hasUpcoming && upcoming.sample < blockEnd; advance())
        MidiBlockAppend::append (block, upcoming.bytes, upcoming.numBytes,
                                 (int) std::max<juce::int64> (0, upcoming.sample - blockStart));
}
