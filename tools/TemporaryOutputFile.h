// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/LockedTemporaryFile.h"

/** The file a render writes before it takes its destination's place: beside the
    destination, hidden, named ".<name>_temp<1 to 8 hex digits><extension>" (the name
    shortened where the whole would be too long for the file system), created new and
    locked for as long as this object holds it.

    A render killed on the way leaves an unlocked file, and a later render to the same
    destination removes it and leaves the file of a render still running alone, as the
    preset files' writes do (see LockedTemporaryFile). */
class TemporaryOutputFile : public LockedTemporaryFile
{
public:
    explicit TemporaryOutputFile (const juce::File& destination);

    /** Deletes what renders to `destination` left behind when they were killed: regular
        files named as this class names them that no running render holds. */
    static void removeLeftovers (const juce::File& destination);

    /** Whether `name` is one this class gives the temporary file of a render to
        `destination`. */
    static bool isNameFor (const juce::String& name, const juce::File& destination);

private:
    static juce::String nameFor (const juce::File& destination, juce::uint32 number);
};
