// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vst3StateBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace
{
    constexpr size_t markSize = 15;               // "JUCEPrivateData"
    constexpr size_t lengthSize = sizeof (juce::uint64);

    juce::MemoryBlock noPreset() { return juce::MemoryBlock (1, true); }

    bool isClientPrivateData (const char* bytes, size_t size)
    {
        for (const bool bypassed : { false, true })
        {
            const auto expected = Vst3StateBytes::clientPrivateData (bypassed);

            if (expected.getSize() == size && std::memcmp (expected.getData(), bytes, size) == 0)
                return true;
        }

        return false;
    }
}

juce::MemoryBlock Vst3StateBytes::clientPrivateData (bool bypassed)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", juce::var (bypassed), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock Vst3StateBytes::guard (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maxBytes)
        return noPreset();

    const auto* bytes = static_cast<const char*> (data);

    // The client looks for its mark by reading the last bytes as UTF-8 text, whose
    // decoder reads on past a lead byte: past the end of the bytes when one stands last.
    // A preset document ends in plain text.
    for (size_t i = size > markSize ? size - markSize : 0; i < size; ++i)
        if ((unsigned char) bytes[i] >= 0x80)
            return noPreset();

    if (size < markSize || std::memcmp (bytes + size - markSize, mark, markSize) != 0)
        return { data, size };   // no trailer: the plug-in's own reader judges it

    // The zero length field, the private data, their length and the mark must all lie
    // inside the bytes.
    if (size < markSize + 2 * lengthSize)
        return noPreset();

    const auto privateSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - markSize - lengthSize);
    const size_t room = size - markSize - 2 * lengthSize;

    if (privateSize > room)
        return noPreset();

    const size_t privateStart = size - markSize - lengthSize - (size_t) privateSize;
    const size_t stateSize = privateStart - lengthSize;

    // A trailer alone would leave the plug-in's state as it was.
    if (stateSize == 0)
        return noPreset();

    if (isClientPrivateData (bytes + privateStart, (size_t) privateSize))
        return { data, size };

    // The plug-in's bytes with the trailer the client itself writes.
    const auto privateData = clientPrivateData (false);
    juce::MemoryOutputStream out;
    out.write (bytes, stateSize);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) privateData.getSize());
    out.write (mark, markSize);
    return out.getMemoryBlock();
}
