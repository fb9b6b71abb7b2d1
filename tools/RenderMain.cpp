// kav_render: bounces a Standard MIDI File through the synthesizer engine into a WAV
// file, without an audio device and as fast as the machine allows.

#include "ProgressDisplay.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
    volatile std::sig_atomic_t stopRequested = 0;

    void requestStop (int)
    {
        stopRequested = 1;
    }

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

    if (options.helpRequested)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    // The arpeggiator's chord timer and the framework's singletons expect a message
    // manager; none of its messages are needed for rendering.
    juce::ScopedJuceInitialiser_GUI framework;

    // Ctrl-C lets the current block finish, then leaves no output file behind.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    ProgressDisplay progress (stderr);
    RenderJob job (options);
    job.onProgress = [&progress] (double fraction) { progress.update (fraction); };
    job.shouldStop = [] { return stopRequested != 0; };

    const auto result = job.run();
    progress.finish();

    if (result.failed())
        return reportError (result.getErrorMessage());

    std::cout << RenderJob::describe (job.getSummary()) << std::endl;
    return 0;
}
