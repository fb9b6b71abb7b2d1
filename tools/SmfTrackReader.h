// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Reads the events of one track chunk of a Standard MIDI File, in order, straight from
    the file's bytes: nothing is copied or kept. A reader is a small value; a copy goes
    on from where the original stood.

    Events are read by the format's rules: a delta time of at most four bytes, running
    status after a channel message, meta events (FF type length data) and system
    exclusive events (F0 or F7, then length, then data) of their declared length,
    whatever their last byte. Other status bytes take the length the MIDI standard
    gives them. A channel message's data bytes are taken as they stand, so that a byte
    above 127 in them can be told apart from a new status.

    Where the chunk ends inside a delta time, a meta or a sysex event, the track ends
    there: none of them is played, so nothing of the music is lost (a meta event cut
    short says so). A channel message cut short, a delta time or length longer than
    four bytes and data bytes with no status before them are malformed: what follows
    could not be read, or a note would be lost. */
class SmfTrackReader
{
public:
    struct Event
    {
        enum class Kind { message, meta, sysex };

        double tick = 0.0;              // from the start of the track
        Kind kind = Kind::message;
        juce::uint8 bytes[3] {};        // a message: its status and data bytes
        int numBytes = 0;
        juce::uint8 metaType = 0;       // a meta event: its type
        const juce::uint8* data = nullptr;  // a meta or sysex event: its data
        juce::uint32 dataSize = 0;          // as far as the chunk holds it
        bool cutShort = false;              // the chunk ends before the declared data does
    };

    enum class Step { event, end, malformed };

    SmfTrackReader() = default;
    SmfTrackReader (const juce::uint8* trackData, size_t trackSize) noexcept;

    /** The next event; `end` at the end of the chunk; `malformed` (and from then on
        `end`) where the bytes break the format's rules, with the reason in getProblem()
        and the tick reached in getTick(). */
    Step next (Event& event) noexcept;

    /** "a delta time longer than 4 bytes", ...: why the last step was `malformed`. */
    const char* getProblem() const noexcept { return problem; }

    /** The tick of the event last read, or reached when the bytes broke off. */
    double getTick() const noexcept { return tick; }

private:
    enum class Length { read, cutOff, tooLong };

    Step readMessage (juce::uint8 status, Event& event) noexcept;
    Step readData (Event& event) noexcept;
    Length readVariableLength (juce::uint32& value) noexcept;
    Step stop (Step step, const char* reason = nullptr) noexcept;

    const juce::uint8* position = nullptr;
    const juce::uint8* end = nullptr;
    double tick = 0.0;
    juce::uint8 runningStatus = 0;
    const char* problem = nullptr;
};
