// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** What one kav_render run is asked to do, read from its command line. */
class RenderOptions
{
public:
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 384000;
    static constexpr int minBlockSize = 16;
    static constexpr int maxBlockSize = 8192;
    static constexpr double maxTailSeconds = 3600.0;
    static constexpr double defaultMaxLengthSeconds = 7200.0;

    /** Reads the arguments (without the program name). On failure the result names
        the offending option or value and `options` is left partly filled. */
    static juce::Result parse (const juce::StringArray& arguments, RenderOptions& options);

    static juce::String usage();
    static juce::String version();

    juce::File midiFile;
    juce::File outputFile;
    juce::File presetFile;          ///< juce::File() when no preset was asked for
    juce::File programFolder;       ///< where program changes find their presets; juce::File() ignores them
    int sampleRate = 44100;
    int blockSize = 512;
    double tailSeconds = 2.0;
    double maxLengthSeconds = defaultMaxLengthSeconds;   ///< a longer render is refused before it starts
    bool helpRequested = false;
    bool versionRequested = false;

    bool hasPreset() const { return presetFile != juce::File(); }
    bool hasProgramFolder() const { return programFolder != juce::File(); }

private:
    juce::Result readOption (const juce::String& name, const juce::String& value);
};
