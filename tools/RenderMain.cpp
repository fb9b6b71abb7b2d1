// SPDX-License-Identifier: GPL-3.0-or-later
// kav_render: bounces a Standard MIDI File through the synthesizer engine into a WAV
// file, without an audio device and as fast as the machine allows.

#include "ProgressDisplay.h"
#include "RenderInterruption.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    int reportError (const juce::String& message)
    {
        std::cerr << "kav_render: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    const auto parsed = RenderOptions::parse (arguments, options);

    if (parsed.failed())
    {
        std::cerr << "kav_render: " << parsed.getErrorMessage() << " (see kav_render --help)" << std::endl;
        return 2;
    }

    if (options.helpRequested || options.versionRequested)
    {
        std::cout << (options.helpRequested ? RenderOptions::usage() : RenderOptions::version());
        return 0;
    }

    // Ctrl-C, SIGTERM, a hang-up, a broken pipe or a file size limit stops the render
    // and leaves no output file behind.
    RenderInterruption::install();

    // The arpeggiator's chord timer and the framework's singletons expect a message
    // manager; none of its messages are needed for rendering.
    juce::ScopedJuceInitialiser_GUI framework;

    ProgressDisplay progress (stderr);
    RenderJob job (options);
    job.onProgress = [&progress] (double fraction) { progress.update (fraction); };
    job.shouldStop = [] { return RenderInterruption::requested(); };
    job.onUnfinishedFile = [] (const juce::File& file) { RenderInterruption::setUnfinishedFile (file); };

    const auto result = job.run();
    RenderInterruption::finished();
    progress.finish();

    if (result.failed())
    {
        reportError (result.getErrorMessage());
        return RenderInterruption::requested() ? 128 + RenderInterruption::signalNumber() : 1;
    }

    std::cout << RenderJob::describe (job.getSummary()) << std::endl;
    return 0;
}
