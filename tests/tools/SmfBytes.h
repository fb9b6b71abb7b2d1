// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Standard MIDI Files byte by byte, so that a test can write exactly the malformed or
    oversized file it is about, which the framework's writer would refuse to make. */
namespace SmfBytes
{
    using Bytes = std::vector<std::uint8_t>;

    inline void appendVariableLength (Bytes& out, std::uint32_t value)
    {
        std::uint8_t groups[5];
        int count = 0;

        do
        {
            groups[count++] = (std::uint8_t) (value & 0x7f);
            value >>= 7;
        }
        while (value != 0);

        while (count > 0)
        {
            --count;
            out.push_back ((std::uint8_t) (groups[count] | (count > 0 ? 0x80 : 0)));
        }
    }

    /** One event: its delta time in ticks, then its bytes as they stand in the file. */
    inline void appendEvent (Bytes& track, std::uint32_t deltaTicks, const Bytes& bytes)
    {
        appendVariableLength (track, deltaTicks);
        track.insert (track.end(), bytes.begin(), bytes.end());
    }

    inline void appendBigEndian (Bytes& out, std::uint32_t value, int numBytes)
    {
        for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
            out.push_back ((std::uint8_t) (value >> shift));
    }

    /** A chunk: its four-letter type, its length, its bytes. */
    inline Bytes chunk (const char* type, const Bytes& body)
    {
        Bytes out (type, type + 4);
        appendBigEndian (out, (std::uint32_t) body.size(), 4);
        out.insert (out.end(), body.begin(), body.end());
        return out;
    }

    /** A track chunk with this body, closed by an end-of-track event. */
    inline Bytes track (Bytes body)
    {
        appendEvent (body, 0, { 0xff, 0x2f, 0x00 });
        return chunk ("MTrk", body);
    }

    /** The header chunk of a file of `format` declaring `numTracks` tracks. */
    inline Bytes header (std::uint16_t format, std::uint16_t numTracks, std::uint16_t division)
    {
        Bytes body;
        appendBigEndian (body, format, 2);
        appendBigEndian (body, numTracks, 2);
        appendBigEndian (body, division, 2);
        return chunk ("MThd", body);
    }

    /** Chunks one after another. */
    inline Bytes join (const std::vector<Bytes>& chunks)
    {
        Bytes out;

        for (const auto& c : chunks)
            out.insert (out.end(), c.begin(), c.end());

        return out;
    }

    /** A file of format 1 with these track bodies, each closed by an end-of-track event. */
    inline Bytes file (std::uint16_t division, const std::vector<Bytes>& tracks)
    {
        auto out = header (1, (std::uint16_t) tracks.size(), division);

        for (const auto& body : tracks)
        {
            const auto t = track (body);
            out.insert (out.end(), t.begin(), t.end());
        }

        return out;
    }

    inline bool write (const juce::File& destination, const Bytes& bytes)
    {
        return destination.replaceWithData (bytes.data(), bytes.size());
    }
}
