// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Whether kav_render may put its WAV file at a path: the write-aside-and-rename
    replaces whatever the path names, so only a regular file the user may write, that
    is none of the inputs, is ever replaced, and a file that cannot fit on the disk is
    not begun. */
class OutputTarget
{
public:
    /** Whether the path may be replaced. The error names no file; the caller knows
        which one it asked for. `inputs` are the files the render reads (the same file
        under another name or link counts). */
    static juce::Result check (const juce::File& destination, const juce::Array<juce::File>& inputs);

    /** Whether the destination's disk has room for `bytesNeeded` more. */
    static juce::Result checkSpace (const juce::File& destination, juce::int64 bytesNeeded);
};
