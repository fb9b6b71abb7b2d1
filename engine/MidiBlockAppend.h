// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

/** Adds an event to a MIDI block after every event already in it.

    MidiBuffer::addEvent searches the whole buffer for the place of each event, which
    costs the square of their number in a busy block; events that come in order are
    appended here in the buffer's own layout (position, size, bytes) instead, exactly
    as addEvent would have placed them (a test holds the two to each other).

    Any thread; allocates only where the block has not reserved room. */
class MidiBlockAppend
{
public:
    /** `position` must be no earlier than that of the block's last event. */
    static void append (juce::MidiBuffer& block, const juce::uint8* bytes, int numBytes, int position)
    {
        const auto size = (juce::uint16) numBytes;
        const auto at = block.data.size();
        block.data.insertMultiple (at, 0, (int) (sizeof (juce::int32) + sizeof (juce::uint16) + size));

        auto* destination = block.data.begin() + at;
        juce::writeUnaligned<juce::int32> (destination, position);
        juce::writeUnaligned<juce::uint16> (destination + sizeof (juce::int32), size);
        std::memcpy (destination + sizeof (juce::int32) + sizeof (juce::uint16), bytes, size);
    }
};
