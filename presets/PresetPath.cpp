// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetPath.h"

#include "MessageText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool PresetPath::isPresent (const juce::File& path)
{
    struct stat info {};
    // lstat looks at the path itself without following it, so a link that leads nowhere still
    // counts as present.
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
}

bool PresetPath::isLink (const juce::File& path)
{
    struct stat info {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

juce::String PresetPath::describeBrokenLink (const juce::File& path)
{
    if (! isLink (path))
        return {};

    struct stat info {};

    // stat follows the whole chain of links. Success means the link can be followed, so it is not
    // broken.
    if (::stat (path.getFullPathName().toRawUTF8(), &info) == 0)
        return {};

    // errno is saved at once because the later readlink and strerror calls may change it.
    const int reason = errno;

    if (reason == ELOOP)
        return "is a link that leads round in a loop";

    char target[PATH_MAX] {};
    // readlink does not end the text with a NUL, so the length it returns bounds the string. A
    // failed readlink quotes an empty target.
    const auto length = ::readlink (path.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
    const auto quotedTarget = MessageText::quote (length > 0 ? juce::String::fromUTF8 (target, (int) length) : juce::String());

    if (reason == ENOENT)
        return "is a link to " + quotedTarget + ", which does not exist";

    return "is a link to " + quotedTarget + ", which cannot be reached (" + juce::String (std::strerror (reason)) + ")";
}

juce::File PresetPath::followLinks (const juce::File& path)
{
    if (! isLink (path))
        return path;

    char resolved[PATH_MAX] {};

    if (::realpath (path.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return path;

    return juce::File (juce::String::fromUTF8 (resolved));
}
