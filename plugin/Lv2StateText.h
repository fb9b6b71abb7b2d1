// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

/** The plug-in's LV2 state as a host hands it back: the framework's text form of a block
    of bytes, "<length>.<characters>", the length in decimal and the bytes six bits to a
    character from the framework's own alphabet. The framework's reader takes the length
    as it finds it: "-5." made it ask for 2^64 - 5 bytes and throw out of the host's
    restore call, and a length past the text fills the block with zeros. This decides,
    before that reader sees anything, whether a text is one the framework's writer could
    have written. Plain functions of the bytes, safe on any input. */
class Lv2StateText
{
public:
    /** True when the `size` bytes at `text` (a terminating zero among them or not) are
        1 to 10 decimal digits, a dot and characters of the framework's alphabet up to the
        end or the first zero, the digits' number at most what those characters hold and
        below 2^31. */
    static bool isWellFormed (const char* text, size_t size) noexcept;

    /** How many bytes `numCharacters` characters of the alphabet hold. */
    static size_t capacityOf (size_t numCharacters) noexcept { return numCharacters * 6 / 8; }
};
