// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergedTrackEvents.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Far beyond any render that is allowed, and far from overflowing when a tail is
        added: a file that places an event later is refused by its length. */
    constexpr double latestSample = 4.0e18;

    // The meta types that steer the clock; every other meta event is counted in a group but never
    // given.
    constexpr juce::uint8 tempoType = 0x51;
    constexpr juce::uint8 timeSignatureType = 0x58;

    juce::int64 toSample (double seconds, double rate)
    {
        // Negative seconds count as sample 0, and a position at or past latestSample is clamped to
        // it, so the cast never sees a value beyond int64. For example, 1.5 s at 48000 Hz rounds
        // to sample 72000.
        const auto position = std::max (0.0, seconds) * rate;
        return position < latestSample ? (juce::int64) std::llround (position) : (juce::int64) latestSample;
    }

    bool isNoteOn (const SmfTrackReader::Event& event)
    {
        // A note-on of velocity 0 is a note-off, so it is given in the first pass with the other
        // messages, ahead of the note-ons of its sample.
        return (event.bytes[0] & 0xf0) == 0x90 && event.numBytes == 3 && event.bytes[2] != 0;
    }
}

MergedTrackEvents::MergedTrackEvents (const SmfFile& file, double rate)
    : sampleRate (rate), clock (file.getTimeFormat())
{
    tracks.resize ((size_t) file.getNumTracks());
    pending.reserve (tracks.size());

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        tracks[(size_t) t].afterNext = file.getTrack (t);
        // Reads each track's first event and pushes it onto the heap; an empty track is never
        // pushed, and no track is ever in the heap twice.
        advance (t);
    }
}

bool MergedTrackEvents::laterThan (const Pending& a, const Pending& b)
{
    // The heap functions keep the greatest element on top, so calling the later one greater puts
    // the earliest tick, and at a tie the lowest track, on top.
    return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
}

void MergedTrackEvents::advance (int t)
{
    auto& track = tracks[(size_t) t];
    // atNext stays just before nextEvent, so that a group can later replay this track from there.
    track.atNext = track.afterNext;

    if (track.afterNext.next (track.nextEvent) != SmfTrackReader::Step::event)
        return;

    pending.push_back ({ track.nextEvent.tick, t });
    std::push_heap (pending.begin(), pending.end(), laterThan);
}

juce::int64 MergedTrackEvents::sampleAt (double tick)
{
    // A change of tempo at a tick does not move that tick itself, so the sample of one
    // tick stays the same while its events are taken in.
    if (tick != sampledTick)
    {
        sampledTick = tick;
        // Events are consumed in tick order, so every tempo change up to this tick has already
        // reached the clock.
        sampledSample = toSample (clock.toSeconds (tick), sampleRate);
    }

    return sampledSample;
}

bool MergedTrackEvents::next (Placed& placed)
{
    for (;;)
    {
        if (giving && giveFromGroup (placed))
            return true;

        if (! gatherGroup())
            return false;

        giving = true;
        // A group of note-ons only goes straight to the note-on pass. A group of meta events only
        // gives nothing in either pass, and the loop gathers the next one.
        startPass (! groupHasOthers);
    }
}

bool MergedTrackEvents::gatherGroup()
{
    group.clear();
    groupHasNoteOns = groupHasOthers = false;

    if (pending.empty())
        return false;

    // Every event whose tick falls on the sample of the earliest one, in tick order so
    // that the clock moves as it must; each track's share is given later in one piece.
    ++groupNumber;
    // Events whose ticks round to one sample form one group even when their ticks differ.
    groupSample = sampleAt (pending.front().tick);

    // Each consumed event may change the tempo, so every later front is placed again with the
    // clock as it now stands.
    while (! pending.empty() && sampleAt (pending.front().tick) == groupSample)
        consumeFirstPending();

    std::sort (group.begin(), group.end(), [] (const Member& a, const Member& b) { return a.track < b.track; });
    return true;
}

void MergedTrackEvents::consumeFirstPending()
{
    std::pop_heap (pending.begin(), pending.end(), laterThan);
    const int t = pending.back().track;
    pending.pop_back();

    auto& track = tracks[(size_t) t];

    // A track's first event in a group records the reader before it; later ones only raise the
    // count. Because a track's events leave the heap in its own order, replaying count events from
    // there gives exactly its share.
    if (track.lastGroup != groupNumber)
    {
        track.lastGroup = groupNumber;
        track.member = group.size();
        group.push_back ({ t, track.atNext, 0 });
    }

    // The index stays valid while gathering, since the sort reorders the group only afterwards.
    ++group[track.member].count;
    const auto& event = track.nextEvent;

    if (event.kind == SmfTrackReader::Event::Kind::message)
    {
        (isNoteOn (event) ? groupHasNoteOns : groupHasOthers) = true;
    }
    else if (event.kind == SmfTrackReader::Event::Kind::meta)
    {
        // The tempo is read for any meta event but used only for a tempo one. A negative result or
        // a cut-short event leaves the clock as it is.
        const auto secondsPerQuarter = TempoClock::readTempo (event.data, event.dataSize);

        if (event.metaType == tempoType && secondsPerQuarter >= 0.0 && ! event.cutShort)
            clock.changeTempo (event.tick, secondsPerQuarter);
        else if (event.metaType == timeSignatureType)
            clock.markTimeSignature (event.tick);
    }

    advance (t);
}

void MergedTrackEvents::startPass (bool noteOns)
{
    givingNoteOns = noteOns;
    memberIndex = 0;
    // Each pass copies the member's start reader and so reads its events again from the file's
    // bytes.
    memberReader = group.front().start;
    leftInMember = group.front().count;
}

bool MergedTrackEvents::giveFromGroup (Placed& placed)
{
    for (;;)
    {
        while (leftInMember > 0)
        {
            // The count falls for every event read, given or not, so meta and system exclusive
            // events take their place in the count and are skipped.
            --leftInMember;
            SmfTrackReader::Event event;

            if (memberReader.next (event) != SmfTrackReader::Step::event)
                break;

            if (event.kind == SmfTrackReader::Event::Kind::message && isNoteOn (event) == givingNoteOns)
            {
                placed.sample = groupSample;
                placed.numBytes = event.numBytes;
                std::copy (event.bytes, event.bytes + event.numBytes, placed.bytes);
                return true;
            }
        }

        if (++memberIndex < group.size())
        {
            memberReader = group[memberIndex].start;
            leftInMember = group[memberIndex].count;
        }
        else if (! givingNoteOns && groupHasNoteOns)
        {
            // Once the last member of the first pass is done, a group with note-ons is walked
            // again from its first member, giving only those.
            startPass (true);
        }
        else
        {
            giving = false;
            return false;
        }
    }
}
