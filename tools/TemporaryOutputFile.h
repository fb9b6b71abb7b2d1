#pragma once

#include <juce_core/juce_core.h>

/** The file a render writes before it takes its destination's place: beside the
    destination, hidden, named ".<name>_temp<1 to 8 hex digits><extension>" (the name
    shortened where the whole would be too long for the file system), created new and
    locked for as long as this object holds it.

    The lock goes with the process, so a render killed on the way (kill -9, a signal it
    does not handle) leaves an unlocked file, and a later render to the same
    destination can tell such a leftover from the file of a render still running: it
    removes the one and leaves the other alone, as the preset files' writes do. */
class TemporaryOutputFile
{
public:
    explicit TemporaryOutputFile (const juce::File& destination);

    /** Removes the file unless it was moved into place. */
    ~TemporaryOutputFile();

    /** Makes the file, new, and locks it. The error is the system's reason ("Permission
        denied", "Read-only file system") and names no file. */
    juce::Result create();

    /** Where to write; -1 before create() or after remove(). */
    int getDescriptor() const noexcept { return handle; }

    juce::File getFile() const { return file; }

    /** Puts the file in the destination's place in one step, while still locked. */
    juce::Result moveIntoPlace();

    /** Closes the file and, unless it was moved into place, deletes it. */
    void remove();

    /** Deletes what renders to `destination` left behind when they were killed: regular
        files named as this class names them that no running render holds. */
    static void removeLeftovers (const juce::File& destination);

    /** Whether `name` is one this class gives the temporary file of a render to
        `destination`. */
    static bool isNameFor (const juce::String& name, const juce::File& destination);

private:
    static juce::String nameFor (const juce::File& destination, juce::uint32 number);
    static void removeIfUnused (const juce::File& candidate);
    bool lockWhileStillNamed();

    juce::File destination;
    juce::File file;
    int handle = -1;
    bool moved = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutputFile)
};
