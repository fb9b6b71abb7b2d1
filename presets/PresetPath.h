// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** What lies at a path in the preset folder, looked at before it is trusted. The folder
    and its files belong to the user, who may have replaced any of them by a link, and
    a link may lead nowhere or round in a loop. juce::File follows links silently and
    reports such a path simply as missing, which would have it replaced by a new file. */
class PresetPath
{
public:
    /** Whether anything is at the path itself, a link that leads nowhere included. */
    static bool isPresent (const juce::File& path);

    /** Why the path is a link that cannot be followed, such as 'is a link to "x.xml",
        which does not exist' or "is a link that leads round in a loop"; empty for
        anything else. Where the link points is quoted on one line. */
    static juce::String describeBrokenLink (const juce::File& path);

    /** The path a write should replace: for a link that can be followed, the file it
        finally leads to, so that the link stays; otherwise the path itself. */
    static juce::File followLinks (const juce::File& path);

private:
    static bool isLink (const juce::File& path);
};
