// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SmfFile.h"
#include "TempoClock.h"

#include <vector>

/** The messages of all tracks of a Standard MIDI File merged into one stream, each at
    its sample for one rate, read from the file's bytes as they are asked for: the
    memory taken grows with the number of tracks, not of events.

    The order is the one a sort of all the file's messages by sample would give: at one
    sample first every message but note-ons, then the note-ons (a note that ends where
    the same key starts again must not cut the new note, and controllers set up the
    note they meet), each group in file order, that is track by track and within a
    track as written. Meta and system exclusive events are not for the synthesiser and
    are left out; tempo changes and time signatures move the clock.

    The file's events must have been read through once without a fault (so that a
    malformed one is reported before any sound); this reads them again up to three
    times each. */
class MergedTrackEvents
{
public:
    struct Placed
    {
        juce::int64 sample;
        juce::uint8 bytes[3];
        int numBytes;
    };

    /** Starts at the file's beginning. The file must outlive this object. */
    MergedTrackEvents (const SmfFile& file, double sampleRate);

    /** The next message in order; false once all have been given. */
    bool next (Placed& placed);

private:
    struct Track
    {
        SmfTrackReader atNext;      // before the next event
        SmfTrackReader afterNext;   // after it
        SmfTrackReader::Event nextEvent;
        juce::int64 lastGroup = -1;
        size_t member = 0;
    };

    /** A track with events at the sample being given: where they start and how many. */
    struct Member
    {
        int track;
        SmfTrackReader start;
        size_t count;
    };

    struct Pending
    {
        double tick;
        int track;
    };

    /** The order of the heap of pending tracks: the earliest tick on top; at one tick,
        the earlier track. */
    static bool laterThan (const Pending& a, const Pending& b);

    void advance (int track);
    juce::int64 sampleAt (double tick);
    bool gatherGroup();
    void consumeFirstPending();
    bool giveFromGroup (Placed& placed);
    void startPass (bool noteOns);

    const double sampleRate;
    TempoClock clock;
    std::vector<Track> tracks;
    std::vector<Pending> pending;   // a heap: the track with the earliest next event on top

    double sampledTick = -1.0;
    juce::int64 sampledSample = 0;

    // The group: every event at one sample, given in two passes over its members.
    std::vector<Member> group;
    juce::int64 groupSample = 0;
    juce::int64 groupNumber = -1;
    bool groupHasNoteOns = false, groupHasOthers = false;
    bool giving = false, givingNoteOns = false;
    size_t memberIndex = 0, leftInMember = 0;
    SmfTrackReader memberReader;
};
