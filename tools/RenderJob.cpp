// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderJob.h"

#include "MidiTimeline.h"
#include "OutputTarget.h"
#include "WavOutputFile.h"
#include "headless/OfflineRenderer.h"
#include "presets/PresetReader.h"
#include "presets/PresetStates.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int midiBlockBytes = 16 * 1024;   // a busy block of notes and controllers, reserved once
    constexpr juce::int64 wavHeaderBytes = 4096; // more than the header and its chunks take

    /** The WAV file's size; a length too large to count in bytes needs more than any disk has. */
    juce::int64 bytesFor (juce::int64 numSamples)
    {
        constexpr juce::int64 bytesPerSample = OfflineAudioDevice::numOutputChannels * (juce::int64) sizeof (float);
        constexpr auto mostSamples = (std::numeric_limits<juce::int64>::max() - wavHeaderBytes) / bytesPerSample;
        return numSamples < mostSamples ? numSamples * bytesPerSample + wavHeaderBytes : std::numeric_limits<juce::int64>::max();
    }

    /** "7200", "2.5": a limit as the user would have written it. */
    juce::String describeSeconds (double seconds)
    {
        return seconds == std::floor (seconds) && seconds < 1.0e15 ? juce::String ((juce::int64) seconds)
                                                                   : juce::String (seconds, 3).trimCharactersAtEnd ("0");
    }

    double secondsSince (double startMilliseconds)
    {
        return (juce::Time::getMillisecondCounterHiRes() - startMilliseconds) / 1000.0;
    }
}

RenderJob::RenderJob (const RenderOptions& o) : options (o) {}

juce::Result RenderJob::failWith (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail (file.getFullPathName() + ": " + reason);
}

juce::Result RenderJob::interrupted() const
{
    return juce::Result::fail ("interrupted; " + options.outputFile.getFullPathName() + " was not written");
}

juce::Result RenderJob::run()
{
    const double startTime = juce::Time::getMillisecondCounterHiRes();

    MidiTimeline timeline;
    const auto loaded = timeline.load (options.midiFile, options.sampleRate, options.blockSize);

    if (loaded.failed())
        return failWith (options.midiFile, loaded.getErrorMessage());

    StoredParameterValues preset;

    if (options.hasPreset())
    {
        const auto read = readWholePreset (options.presetFile, preset);

        if (read.failed())
            return failWith (options.presetFile, read.getErrorMessage());
    }

    const auto totalSamples = timeline.getLengthWithTail (options.tailSeconds);
    const auto totalSeconds = (double) totalSamples / options.sampleRate;

    // A few bytes of MIDI can ask for weeks of audio: nothing is written for a render
    // longer than the user allowed, or larger than the disk can take.
    if (totalSeconds > options.maxLengthSeconds)
        return failWith (options.midiFile, "the render would last " + juce::String (totalSeconds, 1)
                                           + " s, longer than the limit of " + describeSeconds (options.maxLengthSeconds)
                                           + " s (--max-length raises it)");

    if (const auto target = OutputTarget::check (options.outputFile, { options.midiFile, options.presetFile }); target.failed())
        return failWith (options.outputFile, target.getErrorMessage());

    if (stopRequested())
        return interrupted();

    WavOutputFile output (options.outputFile);
    auto result = openOutput (output, totalSamples);
    result = result.failed() ? failWith (options.outputFile, result.getErrorMessage())
                             : renderInto (output, timeline, options.hasPreset() ? &preset : nullptr, totalSamples);
    output.discard();

    if (onUnfinishedFile != nullptr)
        onUnfinishedFile ({});

    if (result.wasOk())
        summary.wallSeconds = secondsSince (startTime);

    return result;
}

juce::Result RenderJob::openOutput (WavOutputFile& output, juce::int64 totalSamples)
{
    // The temporary file is made before the disk's room is asked: a disk that takes no
    // file at all (read-only, or not the user's) says so itself.
    const auto opened = output.open (options.sampleRate, OfflineAudioDevice::numOutputChannels);

    if (opened.failed())
        return opened;

    if (onUnfinishedFile != nullptr)
        onUnfinishedFile (output.getTemporaryFile());

    return OutputTarget::checkSpace (options.outputFile, bytesFor (totalSamples));
}

juce::Result RenderJob::renderInto (WavOutputFile& output, MidiTimeline& timeline, const StoredParameterValues* preset,
                                    juce::int64 totalSamples)
{
    const double sampleRate = options.sampleRate;
    OfflineRenderer renderer (sampleRate, options.blockSize);

    // Given before the first sample, like a restored session: in force from that sample
    // on, not gliding in from the engine's defaults.
    if (preset != nullptr)
        PresetReader::apply (renderer.getEngine(), *preset, PresetReader::Onset::immediate);

    juce::MidiBuffer blockMidi;
    blockMidi.ensureSize (midiBlockBytes);

    for (juce::int64 start = 0; start < totalSamples; start += options.blockSize)
    {
        if (stopRequested())
            return interrupted();

        const int numSamples = (int) std::min<juce::int64> (options.blockSize, totalSamples - start);
        timeline.fillBlock (start, numSamples, blockMidi);

        if (! output.write (renderer.renderBlock (numSamples, blockMidi), numSamples))
            return failWith (options.outputFile, output.describeWriteFailure());

        if (const auto applied = applyRequestedProgram (renderer.getEngine()); applied.failed())
            return applied;

        if (onProgress != nullptr)
            onProgress ((double) (start + numSamples) / (double) totalSamples);
    }

    if (renderer.producedNonFiniteSample())
        return failWith (options.outputFile, "not written: the engine produced a non-finite sample");

    if (stopRequested())
        return interrupted();

    const auto committed = output.commit();

    if (committed.failed())
        return failWith (options.outputFile, committed.getErrorMessage());

    summary.renderedSeconds = (double) totalSamples / sampleRate;
    summary.peakLevel = renderer.getPeakLevel();
    return juce::Result::ok();
}

juce::Result RenderJob::applyRequestedProgram (Audio& engine)
{
    // As in the app, the engine only notes the program; the preset is read and applied
    // here, between blocks, so it takes effect from the next block on.
    const int program = engine.takeRequestedProgram();

    if (program < 0 || ! options.hasProgramFolder())
        return juce::Result::ok();

    const auto file = options.programFolder.getChildFile (PresetStates::presetFileName (program));
    StoredParameterValues preset;
    const auto read = readWholePreset (file, preset);

    if (read.failed())
        return failWith (file, "program change " + juce::String (program) + ": " + read.getErrorMessage());

    // Selected while playing, as on the panel: the values glide from the sound before.
    PresetReader::apply (engine, preset, PresetReader::Onset::glide);
    return juce::Result::ok();
}

juce::Result RenderJob::readWholePreset (const juce::File& file, StoredParameterValues& values)
{
    juce::ValueTree preset;

    if (const auto read = PresetReader::read (file, preset); read.failed())
        return read;

    // The program plays a default for a value that is missing or no number, and says so
    // in a message box; a render has no one to tell before the file is written, and a
    // file made with values nobody chose would pass for the one asked for. So it stops,
    // naming them all.
    const auto reading = PresetReader::readValues (preset);

    if (! reading.isWhole())
        return juce::Result::fail ("malformed preset: " + reading.defaulted.joinIntoString (", "));

    values = reading.values;
    return juce::Result::ok();
}

juce::String RenderJob::describe (const Summary& s)
{
    const auto realTimeFactor = s.wallSeconds > 0.0 ? s.renderedSeconds / s.wallSeconds : 0.0;
    const auto peakDecibels = s.peakLevel > 0.0f ? juce::String (juce::Decibels::gainToDecibels (s.peakLevel, -1000.0f), 1)
                                                 : juce::String ("-inf");

    return "rendered " + juce::String (s.renderedSeconds, 2) + " s in " + juce::String (s.wallSeconds, 2)
         + " s (" + juce::String (realTimeFactor, 1) + "x real time), peak "
         + juce::String (s.peakLevel, 4) + " (" + peakDecibels + " dBFS)";
}
