// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryOutputFile.h"

#include <climits>
#include <cstring>

namespace
{
    constexpr const char* temporaryMark = "_temp";
    constexpr int mostHexDigits = 8;

    /** The longest file name, in bytes, the file systems of Linux allow. */
    constexpr int longestName = NAME_MAX;

    /** Room a name shortened to fit may have been left with: a character of the
        destination's name takes up to four bytes. */
    constexpr int mostBytesLeftByShortening = 3;

    int bytesOf (const juce::String& text) { return (int) text.getNumBytesAsUTF8(); }
}

TemporaryOutputFile::TemporaryOutputFile (const juce::File& target)
    : LockedTemporaryFile (target, nameFor)
{
}

juce::String TemporaryOutputFile::nameFor (const juce::File& target, juce::uint32 number)
{
    auto stem = target.getFileNameWithoutExtension();
    const auto tail = temporaryMark + juce::String::toHexString ((juce::int64) number) + target.getFileExtension();

    // A destination whose name is allowed must not fail for a longer temporary one.
    while (stem.isNotEmpty() && 1 + bytesOf (stem) + bytesOf (tail) > longestName)
        stem = stem.dropLastCharacters (1);

    return "." + stem + tail;
}

bool TemporaryOutputFile::isNameFor (const juce::String& name, const juce::File& target)
{
    const auto extension = target.getFileExtension();

    if (! name.startsWithChar ('.') || ! name.endsWith (extension) || name.length() <= 1 + extension.length())
        return false;

    const auto middle = name.substring (1, name.length() - extension.length());
    const auto mark = middle.lastIndexOf (temporaryMark);

    if (mark < 0)
        return false;

    const auto stem = middle.substring (0, mark);
    const auto digits = middle.substring (mark + (int) std::strlen (temporaryMark));
    const auto fullStem = target.getFileNameWithoutExtension();

    const bool isOwnStem = stem == fullStem
                        || (fullStem.startsWith (stem) && bytesOf (name) > longestName - mostBytesLeftByShortening - 1);

    return isOwnStem && digits.isNotEmpty() && digits.length() <= mostHexDigits && digits.containsOnly ("0123456789abcdef");
}

void TemporaryOutputFile::removeLeftovers (const juce::File& target)
{
    removeUnused (target.getParentDirectory(), ".*" + juce::String (temporaryMark) + "*",
                  [&target] (const juce::String& name) { return isNameFor (name, target); });
}
