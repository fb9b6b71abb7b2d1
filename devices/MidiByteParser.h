// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Cuts raw MIDI bytes, as one event of a MIDI port carries them, into the channel
    messages the instrument plays (note-on and -off, pressure, controllers, program
    change, pitch bend).

    Whatever the bytes are, nothing that follows is lost to what came before: a status
    byte ends a system exclusive message whether or not its closing 0xf7 came, and starts
    a new message even when the last one was cut short. Data bytes with no message to
    belong to are skipped, and running status is followed. System messages (exclusive,
    common and real-time) are left out: nothing in the instrument reads them. */
class MidiByteParser
{
public:
    /** Calls `take (const juce::uint8* message, int size)` for each complete channel
        message in the bytes, in order. */
    template <typename Take>
    static void forEachMessage (const juce::uint8* bytes, size_t numBytes, Take&& take)
    {
        juce::uint8 message[3] {};
        int length = 0;     // bytes of the message so far; 0 while no channel message is open
        int expected = 0;

        for (size_t i = 0; i < numBytes; ++i)
        {
            const auto byte = bytes[i];

            if (byte >= 0xf8)
                continue;   // real-time bytes may come anywhere, even inside a message

            if (byte >= 0xf0)
            {
                length = 0; // system exclusive or common: its data bytes are skipped
                continue;
            }

            if (byte >= 0x80)
            {
                message[0] = byte;
                length = 1;
                expected = juce::MidiMessage::getMessageLengthFromFirstByte (byte);
                continue;
            }

            if (length == 0)
                continue;

            message[length++] = byte;

            if (length == expected)
            {
                take (static_cast<const juce::uint8*> (message), expected);
                length = 1; // the status byte stays for running status
            }
        }
    }
};
