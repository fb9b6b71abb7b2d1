// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmfTrackReader.h"

namespace
{
    constexpr juce::uint8 metaStatus = 0xff;
    constexpr juce::uint8 sysexStatus = 0xf0;
    constexpr juce::uint8 sysexEscapeStatus = 0xf7;
    constexpr int mostVariableLengthBytes = 4;

    /** The bytes of a message that begins with this status, status included. */
    int messageLength (juce::uint8 status) noexcept
    {
        if (status < 0xf0)
            return (status & 0xe0) == 0xc0 ? 2 : 3;     // program change and channel pressure: one data byte

        switch (status)
        {
            case 0xf1: case 0xf3: return 2;             // time code quarter frame, song select
            case 0xf2:            return 3;             // song position
            default:              return 1;             // tune request, real-time and undefined ones
        }
    }
}

SmfTrackReader::SmfTrackReader (const juce::uint8* trackData, size_t trackSize) noexcept
    : position (trackData), end (trackData + trackSize)
{
}

SmfTrackReader::Step SmfTrackReader::stop (Step step, const char* reason) noexcept
{
    problem = reason;
    position = end;
    return step;
}

SmfTrackReader::Length SmfTrackReader::readVariableLength (juce::uint32& value) noexcept
{
    value = 0;

    for (int i = 0; i < mostVariableLengthBytes; ++i)
    {
        if (position == end)
            return Length::cutOff;

        const auto byte = *position++;
        value = (value << 7) | (byte & 0x7fu);

        if ((byte & 0x80) == 0)
            return Length::read;
    }

    return Length::tooLong;
}

SmfTrackReader::Step SmfTrackReader::next (Event& event) noexcept
{
    if (position == end)
        return Step::end;

    juce::uint32 delta = 0;
    const auto length = readVariableLength (delta);

    if (length == Length::tooLong)
        return stop (Step::malformed, "a delta time longer than 4 bytes");

    if (length == Length::cutOff || position == end)
        return stop (Step::end);

    // Summed as the framework's reader sums it, so that times come out bit for bit alike.
    tick += (double) delta;
    event.tick = tick;
    auto status = *position;

    if (status < 0x80)
    {
        // Running status: the data bytes of another message of the last channel status.
        if (runningStatus == 0)
            return stop (Step::malformed, "no status byte before its data");

        status = runningStatus;
    }
    else
    {
        ++position;
    }

    if (status == metaStatus)
    {
        if (position == end)
            return stop (Step::end);

        event.kind = Event::Kind::meta;
        event.metaType = *position++;
        return readData (event);
    }

    if (status == sysexStatus || status == sysexEscapeStatus)
    {
        // The declared length counts, whatever the last byte is: the end of a sysex
        // split over several events is no F7.
        event.kind = Event::Kind::sysex;
        return readData (event);
    }

    return readMessage (status, event);
}

SmfTrackReader::Step SmfTrackReader::readData (Event& event) noexcept
{
    juce::uint32 size = 0;
    const auto length = readVariableLength (size);

    if (length == Length::tooLong)
        return stop (Step::malformed, "a length longer than 4 bytes");

    if (length == Length::cutOff)
        return stop (Step::end);

    const auto there = (size_t) (end - position);
    event.data = position;
    event.cutShort = size > there;
    event.dataSize = event.cutShort ? (juce::uint32) there : size;
    position += event.dataSize;
    return Step::event;
}

SmfTrackReader::Step SmfTrackReader::readMessage (juce::uint8 status, Event& event) noexcept
{
    const int length = messageLength (status);

    if (length - 1 > end - position)
        return stop (Step::malformed, "cut off by the end of its track");

    event.kind = Event::Kind::message;
    event.numBytes = length;
    event.bytes[0] = status;

    for (int i = 1; i < length; ++i)
        event.bytes[i] = *position++;

    // System messages neither set running status nor end it.
    if (status < 0xf0)
        runningStatus = status;

    return Step::event;
}
