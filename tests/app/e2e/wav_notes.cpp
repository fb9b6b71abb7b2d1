// Lists the notes heard in a WAV file, one line each: start and end in seconds, the
// pitch in Hz and how steady the level stays while the note is held (lowest over
// highest short-term level, 1 for a perfectly even note). The end-to-end tests run it
// on what they record from the synth's outputs.
//
// Usage: wav_notes <file.wav>

#include "support/SignalChecks.h"

#include <cstdio>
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
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: wav_notes <file.wav>\n");
        return 2;
    }

    const auto wav = SignalChecks::readWav (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (wav.sampleRate <= 0.0 || wav.samples.getNumSamples() == 0)
    {
        std::fprintf (stderr, "wav_notes: %s is no readable WAV file\n", argv[1]);
        return 1;
    }

    const double rate = wav.sampleRate;
    const int window = (int) (windowSeconds * rate);
    const auto levels = windowLevels (wav.samples, window);
    const int settleWindows = (int) (0.25 / windowSeconds);   // attack, decay and release are 0.1 s each

    for (const auto& note : findNotes (levels, (int) (shortestGap / windowSeconds), (int) (shortestNote / windowSeconds)))
    {
        const int from = note.start * window, to = note.end * window;
        std::printf ("%.3f %.3f %.2f %.3f\n", from / rate, to / rate,
                     SignalChecks::measureFrequency (wav.samples, rate, from, to),
                     steadiness (levels, note, settleWindows));
    }

    return 0;
}
