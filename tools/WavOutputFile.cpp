#include "WavOutputFile.h"

namespace
{
    juce::String describeUnwritable (const juce::File& destination)
    {
        const auto folder = destination.getParentDirectory();

        if (destination.isDirectory())
            return "is a folder";

        if (! folder.exists())
            return "cannot be written (folder " + folder.getFullPathName().quoted() + " does not exist)";

        if (! folder.isDirectory())
            return "cannot be written (" + folder.getFullPathName().quoted() + " is not a folder)";

        return "cannot be written (no permission to create files in its folder)";
    }

    juce::String describeStreamError (const juce::FileOutputStream& stream)
    {
        const auto message = stream.getStatus().getErrorMessage();
        return "could not be written completely" + (message.isNotEmpty() ? " (" + message + ")" : juce::String());
    }
}

WavOutputFile::WavOutputFile (const juce::File& target)
    : destination (target),
      temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

WavOutputFile::~WavOutputFile()
{
    writer.reset();             // closes the stream before the temporary file is deleted
}

void WavOutputFile::discard()
{
    writer.reset();
    stream = nullptr;
    temporary.deleteTemporaryFile();
}

juce::Result WavOutputFile::open (double sampleRate, int numChannels)
{
    if (destination.isDirectory())
        return juce::Result::fail (describeUnwritable (destination));

    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! fileStream->openedOk())
        return juce::Result::fail (describeUnwritable (destination));

    stream = fileStream.get();
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (fileStream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    if (writer == nullptr)
    {
        stream = nullptr;
        return juce::Result::fail ("cannot be written as a " + juce::String (sampleRate, 0) + " Hz WAV file");
    }

    fileStream.release();
    return juce::Result::ok();
}

bool WavOutputFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

juce::Result WavOutputFile::commit()
{
    if (writer == nullptr)
        return juce::Result::fail ("was never opened");

    writer->flush();                                // writes the final lengths into the header
    stream->flush();

    if (stream->getStatus().failed())
        return juce::Result::fail (describeStreamError (*stream));

    writer.reset();
    stream = nullptr;

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not be moved into place from " + temporary.getFile().getFullPathName().quoted());

    return juce::Result::ok();
}
