// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The file a write fills before it takes its destination's place in one step: beside
    the destination, under a name of the caller's scheme with a random number in it,
    created new and locked for as long as this object holds it.

    The lock goes with the process, so a write killed on the way (kill -9, a signal it
    does not handle) leaves an unlocked file behind, and a later write can tell such a
    leftover from the file of a write still running: removeUnused() deletes the one and
    leaves the other alone. Preset saves and kav_render's WAV files both write this way,
    each with names of its own. */
class LockedTemporaryFile
{
public:
    /** The temporary file's name, in the destination's folder, for a random number. */
    using NameScheme = juce::String (*) (const juce::File& destination, juce::uint32 number);

    LockedTemporaryFile (const juce::File& destination, NameScheme nameFor);

    /** Removes the file unless it was moved into place. */
    ~LockedTemporaryFile();

    /** Makes the file, new, and locks it; a name that is taken is passed over for
        another. The error is the system's reason ("Permission denied", "Read-only file
        system") and names no file. */
    juce::Result create();

    /** Where to write; -1 before create() or after remove(). */
    int getDescriptor() const noexcept { return handle; }

    /** The file; juce::File() before create() or when it failed. */
    juce::File getFile() const { return file; }

    /** Writes all the bytes, or fails with the system's reason. */
    juce::Result write (const void* data, size_t numBytes);

    /** Puts the file in the destination's place in one step, while still locked. */
    juce::Result moveIntoPlace();

    /** Closes the file and, unless it was moved into place, deletes it. */
    void remove();

    /** Deletes the files in `folder` that `wildcard` matches and `isOwnName` accepts by
        their names, and that no running write holds: regular files, not links, unlocked. */
    static void removeUnused (const juce::File& folder, const juce::String& wildcard,
                              const std::function<bool (const juce::String& name)>& isOwnName);

private:
    static void removeIfUnused (const juce::File& candidate);
    bool lockWhileStillNamed();

    juce::File destination;
    NameScheme nameFor;
    juce::File file;
    int handle = -1;
    bool moved = false;

    JUCE_DECLARE_NON_COPYABLE (LockedTemporaryFile)
};
