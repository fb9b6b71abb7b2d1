// SPDX-License-Identifier: GPL-3.0-or-later
// The clock against the framework's own conversion of ticks to seconds, which the
// render tool used before and whose results the golden renders hold: every time must
// come out bit for bit the same.

#include "TempoClock.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace
{
    juce::MidiMessage at (juce::MidiMessage message, double ticks)
    {
        message.setTimeStamp (ticks);
        return message;
    }

    juce::MidiMessage tempo (int microsecondsPerQuarter, double ticks)
    {
        return at (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), ticks);
    }

    juce::MidiMessage meter (double ticks)
    {
        return at (juce::MidiMessage::timeSignatureMetaEvent (3, 4), ticks);
    }

    juce::MidiMessage note (double ticks)
    {
        return at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), ticks);
    }

    juce::MidiFile fileOf (short timeFormat, const std::vector<std::vector<juce::MidiMessage>>& tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (timeFormat);

        for (const auto& events : tracks)
        {
            juce::MidiMessageSequence track;

            for (const auto& e : events)
                track.addEvent (e);

            file.addTrack (track);
        }

        return file;
    }

    /** The time division of SMPTE frames as the file holds it: the negative frame
        rate in the high byte, the ticks per frame in the low one. (The framework's
        own setter shifts a negative number, which is undefined.) */
    juce::MidiFile inSmpteTime (juce::MidiFile file, int framesPerSecond, int ticksPerFrame)
    {
        file.setTicksPerQuarterNote ((short) (((256 - framesPerSecond) << 8) | ticksPerFrame));
        return file;
    }

    /** Notes at awkward ticks all over the file, so that every stretch is crossed. */
    std::vector<juce::MidiMessage> notesEvery (int step, int until)
    {
        std::vector<juce::MidiMessage> notes;

        for (int tick = 0; tick <= until; tick += step)
            notes.push_back (note (tick));

        return notes;
    }

    struct Merged
    {
        double tick;
        int track;
        int index;
    };

    /** The file's events in the order a reader of all tracks at once meets them: by
        tick, and at one tick track by track. */
    std::vector<Merged> inTickOrder (const juce::MidiFile& file)
    {
        std::vector<Merged> merged;

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (int i = 0; i < file.getTrack (t)->getNumEvents(); ++i)
                merged.push_back ({ file.getTrack (t)->getEventTime (i), t, i });

        std::stable_sort (merged.begin(), merged.end(), [] (const Merged& a, const Merged& b) { return a.tick < b.tick; });
        return merged;
    }
}

TEST (TempoClock, GivesTheFrameworksSecondsBitForBit)
{
    struct Case { const char* name; juce::MidiFile file; };
    const Case cases[] = {
        { "no tempo: 120 BPM throughout", fileOf (480, { notesEvery (7, 5000) }) },
        { "changes in two tracks, interleaved",
          fileOf (96, { { tempo (412345, 0), tempo (654321, 301), tempo (123457, 1999) },
                        { tempo (999999, 150), tempo (250001, 1000) },
                        notesEvery (13, 4000) }) },
        { "time signatures between the changes",
          fileOf (480, { { tempo (412345, 11), meter (97), meter (1234), tempo (777777, 2345), meter (3001) },
                         notesEvery (29, 6000) }) },
        { "several tempos at one tick: the last counts",
          fileOf (480, { { tempo (300000, 960), meter (960), tempo (700001, 960) },
                         { tempo (400000, 960) },
                         notesEvery (31, 3000) }) },
        { "changes at the ticks of notes, and a first change after 0",
          fileOf (192, { { tempo (555555, 384), tempo (333333, 768) }, { note (0), note (384), note (768), note (769) } }) },
        { "very slow and very fast",
          fileOf (1, { { tempo (0xffffff, 3), tempo (1, 5), tempo (0, 8) }, notesEvery (1, 12) }) },
        { "SMPTE time", inSmpteTime (fileOf (480, { notesEvery (37, 9000) }), 25, 40) },
        { "SMPTE time ignores tempo", inSmpteTime (fileOf (480, { { tempo (300000, 10) }, notesEvery (37, 900) }), 30, 80) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (TempoClock::checkTimeFormat (c.file.getTimeFormat()).wasOk());

        auto converted = c.file;
        converted.convertTimestampTicksToSeconds();

        // The clock is told each change as the merged reading meets it, and asked the
        // time of every event there, before and after the changes at its own tick.
        TempoClock clock (c.file.getTimeFormat());

        for (const auto& event : inTickOrder (c.file))
        {
            const auto& message = c.file.getTrack (event.track)->getEventPointer (event.index)->message;
            const auto seconds = clock.toSeconds (event.tick);

            if (message.isTempoMetaEvent())
                clock.changeTempo (event.tick, message.getTempoSecondsPerQuarterNote());
            else if (message.isTimeSignatureMetaEvent())
                clock.markTimeSignature (event.tick);

            const auto expected = converted.getTrack (event.track)->getEventTime (event.index);
            ASSERT_EQ (seconds, expected) << "track " << event.track << " tick " << event.tick;
            ASSERT_EQ (clock.toSeconds (event.tick), expected) << "after the changes at tick " << event.tick;
        }
    }
}

TEST (TempoClock, RefusesTimeDivisionsWithoutTimeAndTemposWithoutThreeBytes)
{
    struct Division { const char* name; short timeFormat; const char* expected; };
    const Division divisions[] = {
        { "division 0",        0,                     "its time division is 0" },
        { "SMPTE 0 per frame", (short) 0xe700,        "its SMPTE time division has 0 ticks per frame" },
    };

    for (const auto& c : divisions)
    {
        SCOPED_TRACE (c.name);
        const auto result = TempoClock::checkTimeFormat (c.timeFormat);
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
    }

    EXPECT_TRUE (TempoClock::checkTimeFormat (1).wasOk());
    EXPECT_TRUE (TempoClock::checkTimeFormat ((short) 0xe728).wasOk());

    const juce::uint8 data[] = { 0x07, 0xa1, 0x20, 0x00 };
    EXPECT_EQ (TempoClock::readTempo (data, 3), 0.5);

    for (const juce::uint32 size : { 0u, 2u, 4u })
        EXPECT_LT (TempoClock::readTempo (data, size), 0.0) << size << " bytes";
}
