// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2StateText.h"

#include <cstdint>
#include <cstring>

namespace
{
    // The framework's MemoryBlock::toBase64Encoding alphabet, one character per six bits.
    constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    constexpr size_t maxDigits = 10;
    constexpr uint64_t maxLength = 0x7fffffff;   // the framework reads the length into an int

    bool isInAlphabet (char c) noexcept
    {
        return c != 0 && std::strchr (alphabet, c) != nullptr;
    }
}

bool Lv2StateText::isWellFormed (const char* text, size_t size) noexcept
{
    if (text == nullptr)
        return false;

    // The text ends at the end of the bytes or at the first zero, as the framework reads it.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    const size_t end = zero != nullptr ? (size_t) (zero - text) : size;

    size_t i = 0;
    uint64_t length = 0;

    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        if (i == maxDigits)
            return false;

        length = length * 10 + (uint64_t) (text[i] - '0');
    }

    if (i == 0 || i == end || text[i] != '.' || length > maxLength)
        return false;

    const size_t firstCharacter = i + 1;

    for (size_t c = firstCharacter; c < end; ++c)
        if (! isInAlphabet (text[c]))
            return false;

    return length <= capacityOf (end - firstCharacter);
}
