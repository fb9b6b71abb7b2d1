// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavOutputFile.h"

#include "FileDescriptorOutputStream.h"

#include <cstring>

namespace
{
    // Looks at the destination's folder before falling back on the system's reason, so a missing
    // folder or a file in its place is named plainly instead of a bare error text.
    juce::String describeUnwritable (const juce::File& destination, const juce::String& systemReason)
    {
        const auto folder = destination.getParentDirectory();

        if (! folder.exists())
            return "cannot be written (folder " + folder.getFullPathName().quoted() + " does not exist)";

        if (! folder.isDirectory())
            return "cannot be written (" + folder.getFullPathName().quoted() + " is not a folder)";

        return "cannot be written (" + systemReason + ")";
    }
}

WavOutputFile::WavOutputFile (const juce::File& target)
    : destination (target),
      temporary (target)
{
}

WavOutputFile::~WavOutputFile()
{
    discard();
}

void WavOutputFile::discard()
{
    writer.reset();             // closes the stream before the temporary file is deleted
    temporary.remove();
}

juce::Result WavOutputFile::open (double sampleRate, int numChannels)
{
    // Refused before anything is created, so no temporary file is made beside a folder.
    if (destination.isDirectory())
        return juce::Result::fail ("is a folder");

    // Runs before create(), so files left by killed renders go while locked files of running
    // renders stay.
    TemporaryOutputFile::removeLeftovers (destination);

    if (const auto created = temporary.create(); created.failed())
        return juce::Result::fail (describeUnwritable (destination, created.getErrorMessage()));

    // The stream records the errno of a failed write in writeError, which open(), write() and
    // commit() check.
    auto stream = std::make_unique<FileDescriptorOutputStream> (temporary.getDescriptor(), writeError);
    juce::WavAudioFormat wav;
    // On success the writer takes ownership of the stream; on failure the stream stays with
    // `stream` and is deleted on return.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot be written as a " + juce::String (sampleRate, 0) + " Hz WAV file");

    stream.release();
    // Writing the header may already have failed, so writeError is checked here too.
    return writeError == 0 ? juce::Result::ok() : juce::Result::fail (describeWriteFailure());
}

bool WavOutputFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Fails if open() never succeeded, and keeps failing once any write has failed.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, numSamples) && writeError == 0;
}

juce::String WavOutputFile::describeWriteFailure() const
{
    return "could not be written completely" + (writeError != 0 ? " (" + juce::String (std::strerror (writeError)) + ")" : juce::String());
}

juce::Result WavOutputFile::commit()
{
    if (writer == nullptr)
        return juce::Result::fail ("was never opened");

    // Closing the writer writes the final lengths into the header and the last bytes
    // out of the stream.
    writer.reset();

    // Checked after the writer is closed because that close writes the last bytes.
    if (writeError != 0)
        return juce::Result::fail (describeWriteFailure());

    // The error names the temporary file, since the caller only knows the destination.
    if (const auto moved = temporary.moveIntoPlace(); moved.failed())
        return juce::Result::fail ("could not be moved into place from " + temporary.getFile().getFullPathName().quoted()
                                   + " (" + moved.getErrorMessage() + ")");

    return juce::Result::ok();
}
