// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The time of a Standard MIDI File, ticks to seconds, kept while the file is read in
    tick order: it is told each tempo change and time signature as it comes and asked
    the time of the ticks it reaches, so that it holds nothing but the time at the last
    change. The seconds come out bit for bit as the framework's own conversion gives
    them (which sums the time at every tempo change and time signature), so renders of
    the same file stay sample for sample alike. */
class TempoClock
{
public:
    /** Fails, saying why, on a time division that gives no finite time. */
    static juce::Result checkTimeFormat (short timeFormat);

    /** The seconds a tempo event's data gives a quarter note, or a negative number when
        the data does not hold exactly the three bytes of a tempo. */
    static double readTempo (const juce::uint8* data, juce::uint32 size) noexcept;

    /** Starts at tick 0 at 120 BPM; the time division must have passed checkTimeFormat. */
    explicit TempoClock (short timeFormat) noexcept;

    /** A tempo change at `tick`, no earlier than the last change. At one tick the
        last tempo given counts. */
    void changeTempo (double tick, double secondsPerQuarter) noexcept;

    /** A time signature at `tick`, no earlier than the last change: the framework sums
        the time there, so it is summed here too. */
    void markTimeSignature (double tick) noexcept;

    /** Seconds from the start of the file to `tick`, which must be no earlier than the
        last change; a change at the tick itself starts there and does not move it. */
    double toSeconds (double tick) const noexcept;

private:
    void sumUpTo (double tick) noexcept;

    short timeFormat;
    double tickLength = 0.0;        // seconds per tick at one second per quarter note
    double lastChangeTick = 0.0;
    double secondsAtLastChange = 0.0;
    double secondsPerTick = 0.0;
};
