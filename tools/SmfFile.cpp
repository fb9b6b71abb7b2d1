// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmfFile.h"

#include <algorithm>

namespace
{
    // Packs the first four characters most significant first, the same order in which bigEndian32
    // reads a chunk's type from the file, so a type compares as one 32-bit value.
    constexpr juce::uint32 chunkType (const char (&name)[5]) noexcept
    {
        return ((juce::uint32) (juce::uint8) name[0] << 24) | ((juce::uint32) (juce::uint8) name[1] << 16)
             | ((juce::uint32) (juce::uint8) name[2] << 8) | (juce::uint32) (juce::uint8) name[3];
    }

    constexpr auto headerType = chunkType ("MThd");
    constexpr auto trackType = chunkType ("MTrk");
    constexpr auto riffType = chunkType ("RIFF");
    constexpr size_t chunkHeaderBytes = 8;
    constexpr size_t headerDataBytes = 6;
    constexpr int riffWordsSearched = 8;    // "RIFF", its size, "RMID", "data", its size, then the header

    // The caller must have checked that four bytes remain at data.
    juce::uint32 bigEndian32 (const juce::uint8* data) noexcept
    {
        return ((juce::uint32) data[0] << 24) | ((juce::uint32) data[1] << 16) | ((juce::uint32) data[2] << 8) | data[3];
    }

    juce::uint16 bigEndian16 (const juce::uint8* data) noexcept
    {
        return (juce::uint16) ((data[0] << 8) | data[1]);
    }

    juce::String plural (size_t count, const char* noun)
    {
        return juce::String ((juce::int64) count) + " " + noun + (count == 1 ? "" : "s");
    }
}

juce::Result SmfFile::read (juce::InputStream& stream)
{
    // State is cleared first, so a failing read never leaves behind the tracks of a stream read
    // earlier.
    bytes.reset();
    tracks.clear();
    timeFormat = 0;

    // A file's own size is known before it is read; a pipe's shows as it comes.
    const auto tooLarge = juce::Result::fail ("larger than " + juce::String (largestFileBytes / (1024 * 1024))
                                              + " MB, more than any MIDI file holds");

    // getTotalLength is negative for a stream of unknown length, so a pipe, like an empty stream,
    // takes the second branch. That branch reads up to one byte more than the limit, and getting
    // that extra byte shows the stream is too large.
    const auto knownLength = stream.getTotalLength() - stream.getPosition();

    if (knownLength > (juce::int64) largestFileBytes)
        return tooLarge;

    if (knownLength > 0)
        readKnownLength (stream, (size_t) knownLength);
    else
        stream.readIntoMemoryBlock (bytes, (ssize_t) largestFileBytes + 1);

    if (bytes.getSize() > largestFileBytes)
    {
        bytes.reset();
        return tooLarge;
    }

    size_t offset = 0;
    auto result = readHeader (offset);

    // The bytes are kept, but with no tracks getNumTracks reports 0 after a failure.
    if (result.failed())
        tracks.clear();

    return result;
}

void SmfFile::readKnownLength (juce::InputStream& stream, size_t length)
{
    // Read into a block of the file's size, so that the bytes are never copied and
    // the memory taken is the file's size.
    bytes.setSize (length);
    size_t got = 0;

    // Reads in pieces of at most 1 MiB, because read takes an int count. A read returning 0 or
    // less ends the loop and the block shrinks to what arrived, so a short stream shows up later
    // as a cut-short header or track.
    while (got < length)
    {
        const auto count = stream.read (static_cast<char*> (bytes.getData()) + got, (int) std::min<size_t> (length - got, 1 << 20));

        if (count <= 0)
            break;

        got += (size_t) count;
    }

    bytes.setSize (got);
}

bool SmfFile::readChunkHeader (size_t& offset, juce::uint32& type, size_t& size) const noexcept
{
    // offset never exceeds the size of bytes, because readHeader and findTracks advance it only
    // within the data, so this unsigned subtraction cannot wrap.
    if (bytes.getSize() - offset < chunkHeaderBytes)
        return false;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData()) + offset;
    type = bigEndian32 (data);
    size = bigEndian32 (data + 4);
    offset += chunkHeaderBytes;
    return true;
}

juce::Result SmfFile::readHeader (size_t& offset)
{
    // For a RIFF file, the first of up to eight words after the tag that holds "MThd" sets the
    // offset; word 5, for example, gives offset 20. If no word matches, offset stays 0 and the
    // RIFF tag fails the type check below.
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto fileSize = bytes.getSize();

    // An RMID file wraps the MIDI file in a RIFF chunk a few words in.
    if (fileSize >= 4 && bigEndian32 (data) == riffType)
        for (size_t word = 1; word <= riffWordsSearched && (word + 1) * 4 <= fileSize; ++word)
            if (bigEndian32 (data + word * 4) == headerType)
            {
                offset = word * 4;
                break;
            }

    juce::uint32 type = 0;
    size_t headerSize = 0;

    if (! readChunkHeader (offset, type, headerSize) || type != headerType)
        return juce::Result::fail ("not a Standard MIDI File");

    // A header shorter than six bytes is refused. A longer one is accepted, and findTracks starts
    // after all of it.
    if (headerSize < headerDataBytes)
        return juce::Result::fail ("not a Standard MIDI File (its header holds " + plural (headerSize, "byte") + ", not 6)");

    // This keeps the six bytes read below inside the file.
    if (headerSize > fileSize - offset)
        return juce::Result::fail ("cut short (in its header)");

    const auto format = bigEndian16 (data + offset);
    const auto declaredTracks = bigEndian16 (data + offset + 2);
    // The division is kept signed, a negative value meaning an SMPTE division, and it is not
    // checked here.
    timeFormat = (short) bigEndian16 (data + offset + 4);

    if (format > 2)
        return juce::Result::fail ("not a usable MIDI file (format " + juce::String (format) + "; there are formats 0, 1 and 2)");

    // Formats 1 and 2 may declare any count, even 0; with 0, findTracks finds no track and only
    // scans what follows.
    if (format == 0 && declaredTracks != 1)
        return juce::Result::fail ("not a usable MIDI file (format 0 with " + plural (declaredTracks, "track")
                                   + "; format 0 holds exactly one)");

    // A longer header than today's six bytes may come with a later version of the format.
    return findTracks (offset + headerSize, declaredTracks);
}

juce::Result SmfFile::findTracks (size_t offset, juce::uint32 declaredTracks)
{
    const auto fileSize = bytes.getSize();
    tracks.reserve (declaredTracks);

    // Only MTrk chunks count toward the declared number; chunks of other types are stepped over.
    while (tracks.size() < declaredTracks)
    {
        juce::uint32 type = 0;
        size_t size = 0;

        if (! readChunkHeader (offset, type, size))
            return juce::Result::fail ("cut short (its header declares " + plural (declaredTracks, "track")
                                       + ", the file holds " + juce::String ((juce::int64) tracks.size()) + ")");

        // With 2 tracks found and 100 bytes left, a track declaring 120 bytes fails with "track 3
        // declares 120 bytes, 100 are left".
        if (size > fileSize - offset)
        {
            const auto found = (juce::int64) tracks.size();
            const auto chunk = type == trackType ? "track " + juce::String (found + 1) : "a chunk after track " + juce::String (found);
            return juce::Result::fail ("cut short (" + chunk + " declares " + plural (size, "byte") + ", "
                                       + juce::String ((juce::int64) (fileSize - offset)) + " are left)");
        }

        if (type == trackType)
            tracks.push_back ({ offset, size });

        offset += size;
    }

    // What follows the last track is no part of the music, unless it is a track the
    // header does not count: leaving it out would silence it without a word.
    juce::uint32 type = 0;
    size_t size = 0;

    // A non-track chunk that runs past the end, or fewer than eight bytes left, ends the scan
    // without an error.
    while (readChunkHeader (offset, type, size))
    {
        if (type == trackType)
            return juce::Result::fail ("holds more tracks than the " + juce::String (declaredTracks) + " its header declares");

        if (size > fileSize - offset)
            break;

        offset += size;
    }

    return juce::Result::ok();
}

SmfTrackReader SmfFile::getTrack (int index) const noexcept
{
    // index is not checked. The reader points into bytes, so it stays valid only while this object
    // lives and is not read again.
    const auto& chunk = tracks[(size_t) index];
    return SmfTrackReader (static_cast<const juce::uint8*> (bytes.getData()) + chunk.offset, chunk.size);
}
