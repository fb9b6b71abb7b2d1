// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The plug-in's VST3 state as a host hands it back, before the framework's VST3 client
    reads it. The client's writer adds a trailer after the plug-in's own bytes (a zero
    length field, its private data, their length, the mark "JUCEPrivateData"), and its
    reader trusts the trailer: a length larger than the state sends it reading before
    the bytes' start and handing the plug-in a size from wrapped arithmetic, and the
    private data goes to a tree reader that sets aside room for as many children as the
    data claims (2^31) and follows nesting as deep as it goes; it looks for the mark by
    decoding the last bytes as UTF-8, reading past the end after a lead byte. This passes a state on
    unchanged when the client could have written it, with the private data mended into
    the one the client writes when only it is wrong, and otherwise hands on one zero
    byte, which the plug-in reads as no preset: the default sound. Plain functions of
    the bytes, safe on any input. */
class Vst3StateBytes
{
public:
    /** What the framework's client is given for `size` bytes a host handed over. */
    static juce::MemoryBlock guard (const void* data, size_t size);

    /** The private data the client writes for a plug-in without a bypass parameter of
        its own: a tree "JUCEPrivateData" with a switch "Bypass". */
    static juce::MemoryBlock clientPrivateData (bool bypassed);

    /** The trailer's mark, the last bytes of a state the client wrote. */
    static constexpr const char* mark = "JUCEPrivateData";

    /** The largest state passed on, far above any preset. */
    static constexpr size_t maxBytes = 16 * 1024 * 1024;
};
