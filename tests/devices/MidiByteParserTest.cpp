// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/MidiByteParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /** The messages found in the bytes, each as hex bytes ("90 3c 64"). */
    std::vector<std::string> messagesIn (std::vector<juce::uint8> bytes)
    {
        std::vector<std::string> found;

        // forEachMessage calls the lambda once for each complete message it finds, passing its
        // first byte and its length.
        MidiByteParser::forEachMessage (bytes.data(), bytes.size(), [&] (const juce::uint8* message, int size)
        {
            // Hex text makes each case's expected messages readable and lets a failure print them.
            found.push_back (juce::String::toHexString (message, size).toStdString());
        });

        return found;
    }

    using Messages = std::vector<std::string>;
}

TEST (MidiByteParser, NothingIsLostToWhatCameBeforeIt)
{
    struct Case { const char* name; std::vector<juce::uint8> bytes; Messages expected; };

    // In the running status case, 62 0 reuses the 0x90 status and gives "90 3e 00", and each
    // single data byte after 0xc3 completes a program change. A 0xf2 status ends running status,
    // so 62 100 after it is dropped.
    const Case cases[] = {
        { "one note-on", { 0x90, 60, 100 }, { "90 3c 64" } },
        { "running status", { 0x90, 60, 100, 62, 0, 0xc3, 5, 6 }, { "90 3c 64", "90 3e 00", "c3 05", "c3 06" } },
        { "system exclusive without its end, then a note-off",
          { 0xf0, 0x7d, 0x01, 0x02, 0x80, 60, 0 }, { "80 3c 00" } },
        { "a closed system exclusive", { 0xf0, 0x7d, 0x01, 0xf7, 0xb0, 123, 0 }, { "b0 7b 00" } },
        { "a lone end of exclusive", { 0xf7, 0x90, 60, 100 }, { "90 3c 64" } },
        { "a note-on cut short by a note-off", { 0x90, 60, 0x80, 60, 0 }, { "80 3c 00" } },
        { "real-time bytes inside a message", { 0x90, 0xf8, 60, 0xfe, 100 }, { "90 3c 64" } },
        { "data bytes with no status", { 60, 100, 0x90, 61, 100 }, { "90 3d 64" } },
        { "system common data is not running status", { 0x90, 60, 100, 0xf2, 1, 2, 62, 100 }, { "90 3c 64" } },
        { "a message cut short at the end", { 0x90, 60 }, {} },
        { "no bytes", {}, {} },
    };

    // The case name is attached so a failure says which byte stream broke.
    for (const auto& c : cases)
        EXPECT_EQ (messagesIn (c.bytes), c.expected) << c.name;
}
