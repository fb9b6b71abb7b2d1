// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SmfTrackReader.h"

#include <vector>

/** A Standard MIDI File held whole in memory, as its bytes: its header and where each
    track chunk lies. Chunks of kinds other than tracks (which sequencers add for their
    own use) are passed over, as the format asks; anything after the last track the
    header declares is not read, unless it is another track. A RIFF-wrapped file (RMID)
    is read from its header on. */
class SmfFile
{
public:
    /** Larger than any real MIDI file, and a bound on the memory one may take. */
    static constexpr size_t largestFileBytes = 200 * 1024 * 1024;

    /** Reads the whole stream and finds the file's chunks. The error names no file;
        the caller knows which one it read. */
    juce::Result read (juce::InputStream& stream);

    /** The header's time division: ticks per quarter note, or SMPTE frames when negative. */
    short getTimeFormat() const noexcept { return timeFormat; }

    int getNumTracks() const noexcept { return (int) tracks.size(); }

    /** A reader at the start of track `index` (0 to getNumTracks() - 1). */
    SmfTrackReader getTrack (int index) const noexcept;

private:
    struct Chunk
    {
        size_t offset;
        size_t size;
    };

    void readKnownLength (juce::InputStream& stream, size_t length);
    juce::Result readHeader (size_t& offset);
    juce::Result findTracks (size_t offset, juce::uint32 declaredTracks);
    bool readChunkHeader (size_t& offset, juce::uint32& type, size_t& size) const noexcept;

    juce::MemoryBlock bytes;
    std::vector<Chunk> tracks;
    short timeFormat = 0;
};
