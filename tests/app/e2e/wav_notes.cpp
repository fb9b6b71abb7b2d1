// SPDX-License-Identifier: GPL-3.0-or-later
// Lists the notes heard in a WAV file, one line each: start and end in seconds, the
// pitch in Hz, how steady the level stays while the note is held (lowest over highest
// short-term level, 1 for a perfectly even note), the RMS level while held and the
// brightness (RMS of the sample-to-sample change over RMS: about 2 pi f / rate for a
// sine, several times more for a square wave). With --onsets it lists instead the
// times at which the sound starts anew (rises through a third of its peak level),
// one a line, for notes that follow too closely to be told apart by silence. With
// --ending it prints how the last sound ends: its peak level 50 ms before it falls
// silent, and how long it takes from half that level to silence, in seconds (a few ms
// for a 10 ms fade, nothing for a cut, some 25 ms for the release of a default note).
// The end-to-end tests run it on what they record from the synth's outputs.
//
// Usage: wav_notes [--onsets | --ending] <file.wav>

#include "support/SignalChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    constexpr double windowSeconds = 0.01;
    constexpr float soundingLevel = 1.0e-3f;    // far above the recording's noise floor
    constexpr double shortestGap = 0.03;        // quieter stretches shorter than this join their notes
    constexpr double shortestNote = 0.08;

    struct Note { int start, end; };

    std::vector<float> windowLevels (const juce::AudioBuffer<float>& samples, int window)
    {
        std::vector<float> levels;

        for (int start = 0; start + window <= samples.getNumSamples(); start += window)
            levels.push_back (samples.getRMSLevel (0, start, window));

        return levels;
    }

    std::vector<Note> findNotes (const std::vector<float>& levels, int gapWindows, int shortestWindows)
    {
        std::vector<Note> notes;

        for (int i = 0; i < (int) levels.size(); ++i)
        {
            if (levels[(size_t) i] < soundingLevel)
                continue;

            if (! notes.empty() && i - notes.back().end <= gapWindows)
                notes.back().end = i + 1;
            else
                notes.push_back ({ i, i + 1 });
        }

        std::vector<Note> longEnough;
        for (const auto& n : notes)
            if (n.end - n.start >= shortestWindows)
                longEnough.push_back (n);

        return longEnough;
    }

    /** Lowest over highest level from the end of the attack to just before the release. */
    double steadiness (const std::vector<float>& levels, const Note& note, int settleWindows)
    {
        const int from = note.start + settleWindows, to = note.end - settleWindows;
        if (to - from < 2)
            return 1.0;

        float lowest = levels[(size_t) from], highest = lowest;
        for (int i = from; i < to; ++i)
        {
            lowest = std::min (lowest, levels[(size_t) i]);
            highest = std::max (highest, levels[(size_t) i]);
        }

        return highest > 0.0f ? lowest / highest : 1.0;
    }

    double brightness (const juce::AudioBuffer<float>& samples, int from, int to)
    {
        const float* x = samples.getReadPointer (0);
        double change = 0.0, level = 0.0;

        for (int i = from + 1; i < to; ++i)
        {
            change += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
            level += (double) x[i] * x[i];
        }

        return level > 0.0 ? std::sqrt (change / level) : 0.0;
    }

    void printOnsets (const std::vector<float>& levels)
    {
        const float peak = *std::max_element (levels.begin(), levels.end());
        const float threshold = peak / 3.0f;

        for (size_t i = 1; i < levels.size(); ++i)
            if (peak > soundingLevel && levels[i - 1] < threshold && levels[i] >= threshold)
                std::printf ("%.3f\n", (double) i * windowSeconds);
    }

    void printEnding (const SignalChecks::WavContents& wav)
    {
        const float* x = wav.samples.getReadPointer (0);
        const int length = wav.samples.getNumSamples();
        const auto samples = [&] (double seconds) { return (int) (seconds * wav.sampleRate); };

        int last = length - 1;
        while (last > 0 && std::abs (x[last]) < soundingLevel)
            --last;

        // The peak over a stretch, from a sample on, longer than half a period of the notes played.
        const int span = samples (0.0025);
        const auto peakFrom = [&] (int start)
        {
            float peak = 0.0f;
            for (int i = std::max (0, start); i < std::min (length, start + span); ++i)
                peak = std::max (peak, std::abs (x[i]));
            return peak;
        };

        const float before = peakFrom (last - samples (0.05));
        int half = last;
        while (half > 0 && peakFrom (half) < before / 2.0f)
            --half;

        std::printf ("%.4f %.4f\n", (double) before, (last - half) / wav.sampleRate);
    }

    void printNotes (const SignalChecks::WavContents& wav, const std::vector<float>& levels, int window)
    {
        const double rate = wav.sampleRate;
        const int settleWindows = (int) (0.25 / windowSeconds);   // attack, decay and release are 0.1 s each

        for (const auto& note : findNotes (levels, (int) (shortestGap / windowSeconds), (int) (shortestNote / windowSeconds)))
        {
            const int from = note.start * window, to = note.end * window;
            const int heldFrom = std::min (to, from + settleWindows * window);
            const int heldTo = std::max (heldFrom, to - settleWindows * window);
            std::printf ("%.3f %.3f %.2f %.3f %.4f %.4f\n", from / rate, to / rate,
                         SignalChecks::measureFrequency (wav.samples, rate, from, to),
                         steadiness (levels, note, settleWindows),
                         heldTo > heldFrom ? wav.samples.getRMSLevel (0, heldFrom, heldTo - heldFrom) : 0.0f,
                         brightness (wav.samples, heldFrom, heldTo));
        }
    }
}

int main (int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    const bool onsets = mode == "--onsets", ending = mode == "--ending";

    if (argc != 2 && ! onsets && ! ending)
    {
        std::fprintf (stderr, "usage: wav_notes [--onsets | --ending] <file.wav>\n");
        return 2;
    }

    const char* path = argv[argc - 1];
    const auto wav = SignalChecks::readWav (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (wav.sampleRate <= 0.0 || wav.samples.getNumSamples() == 0)
    {
        std::fprintf (stderr, "wav_notes: %s is no readable WAV file\n", path);
        return 1;
    }

    const int window = (int) (windowSeconds * wav.sampleRate);
    const auto levels = windowLevels (wav.samples, window);

    if (levels.empty())
        return 0;

    if (onsets)
        printOnsets (levels);
    else if (ending)
        printEnding (wav);
    else
        printNotes (wav, levels, window);

    return 0;
}
