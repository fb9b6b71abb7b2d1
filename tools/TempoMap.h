#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The times of a Standard MIDI File, ticks to seconds, for every tempo change in it:
    built in one pass over the file's tempo and time-signature events, then asked in
    logarithmic time. The seconds come out bit for bit as the framework's own
    conversion gives them, whose cost grows with the number of tempo events for every
    event converted. */
class TempoMap
{
public:
    /** Reads the tempo changes of a file whose timestamps are still in ticks. Fails,
        naming the tick, on a tempo event that does not hold exactly three bytes, or on
        a time division that gives no finite time. */
    juce::Result build (const juce::MidiFile& fileInTicks);

    /** Seconds from the start of the file to the given tick. */
    double toSeconds (double ticks) const;

private:
    /** The state after every change at one tick has been taken in. */
    struct Breakpoint
    {
        double tick;
        double seconds;
        double secondsPerTick;
    };

    struct Change
    {
        double tick;
        bool isTempo;
        double secondsPerQuarter;
    };

    juce::Result collectChanges (const juce::MidiFile& fileInTicks, std::vector<Change>& changes) const;
    void placeBreakpoints (const std::vector<Change>& changes);

    short timeFormat = 0;
    double tickLength = 0.0;            // seconds per tick at one second per quarter note
    double initialSecondsPerTick = 0.0; // at the default tempo of 120 BPM
    std::vector<Breakpoint> breakpoints;
};
