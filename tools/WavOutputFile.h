// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TemporaryOutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A stereo 32-bit float WAV file that appears at its destination only when it is
    complete: the samples go to a temporary file beside it, which commit() moves into
    place. Destroyed without a commit, it leaves nothing behind and the destination
    untouched; what killed renders to the same destination left behind is removed when
    it is opened. Every failure comes with the system's reason for it. */
class WavOutputFile
{
public:
    explicit WavOutputFile (const juce::File& destination);
    ~WavOutputFile();

    /** Creates the temporary file and writes the header. The error names no file;
        the caller knows which one it asked for. */
    juce::Result open (double sampleRate, int numChannels);

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Why write() failed: "could not be written completely (No space left on device)". */
    juce::String describeWriteFailure() const;

    /** Finishes the header, checks every byte reached the disk and moves the file
        into place. */
    juce::Result commit();

    /** Closes and deletes the temporary file unless commit() has moved it into place;
        the destructor does the same. */
    void discard();

    /** Where the samples go until commit(); juce::File() before open(). */
    juce::File getTemporaryFile() const { return temporary.getFile(); }

private:
    juce::File destination;
    TemporaryOutputFile temporary;
    int writeError = 0;                         // the errno of the first failed write
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (WavOutputFile)
};
