// The tempo map against the framework's own conversion of ticks to seconds, which the
// render tool used before and whose results the golden renders hold: every time must
// come out bit for bit the same.

#include "TempoMap.h"

#include <gtest/gtest.h>

namespace
{
    // Gives back a copy of the message stamped with a position in ticks. Every file built here
    // holds ticks until a copy of it is converted to seconds.
    juce::MidiMessage at (juce::MidiMessage message, double ticks)
    {
        message.setTimeStamp (ticks);
        return message;
    }

    // The argument is microseconds per quarter note. For example, 500000 is 60,000,000 / 500000 =
    // 120 BPM.
    juce::MidiMessage tempo (int microsecondsPerQuarter, double ticks)
    {
        return at (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), ticks);
    }

    // Always 3/4. Only its place counts: it is a meta event that is not a tempo, set among the
    // changes.
    juce::MidiMessage meter (double ticks)
    {
        return at (juce::MidiMessage::timeSignatureMetaEvent (3, 4), ticks);
    }

    // A note-on on channel 1, key 60. Notes only give the file more event times to compare.
    juce::MidiMessage note (double ticks)
    {
        return at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), ticks);
    }

    // Builds a message straight from bytes, so the file can hold events that the framework's
    // factory functions never make.
    juce::MidiMessage rawMeta (std::initializer_list<juce::uint8> bytes, double ticks)
    {
        // The list is copied into a vector so that a pointer and a size can be passed to the
        // constructor.
        const std::vector<juce::uint8> data (bytes);
        return juce::MidiMessage (data.data(), (int) data.size(), ticks);
    }

    // Makes one track per inner vector, in order. The time format is the ticks per quarter note,
    // and 0 gives a file whose division has no time.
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
        // For 25 frames per second and 40 ticks per frame: (256 - 25) << 8 | 40 = 59176. As a
        // 16-bit short that is -6360, whose high byte, read signed, is -25.
        file.setTicksPerQuarterNote ((short) (((256 - framesPerSecond) << 8) | ticksPerFrame));
        return file;
    }

    /** Notes at awkward ticks all over the file, so that every stretch is crossed. */
    std::vector<juce::MidiMessage> notesEvery (int step, int until)
    {
        // For a step of 7 up to 5000, this gives ticks 0, 7, ..., 4998: 715 notes.
        std::vector<juce::MidiMessage> notes;

        for (int tick = 0; tick <= until; tick += step)
            notes.push_back (note (tick));

        return notes;
    }
}

// Builds each file's tempo map and converts a copy of the file with the framework. It then asks
// the map for every event's tick and compares the result with the converted time using exact
// equality on doubles, so even a rounding difference fails.
TEST (TempoMap, GivesTheFrameworksSecondsBitForBit)
{
    struct Case { const char* name; juce::MidiFile file; };
    // Cases cover no tempo event at all, and changes spread over two tracks that the map must
    // merge by tick. They also cover meta events that are not tempos, several changes at one tick,
    // one division per quarter with 0, 1 and the largest three-byte value, and SMPTE time.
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
    };

    for (const auto& c : cases)
    {
        // Labels any failure below with the case's name.
        SCOPED_TRACE (c.name);

        TempoMap map;
        // ASSERT returns from the whole test, so a build that fails skips the cases after it.
        ASSERT_TRUE (map.build (c.file).wasOk());

        // convertTimestampTicksToSeconds rewrites the timestamps in place. A copy is converted so
        // the original keeps the ticks to look up.
        auto converted = c.file;
        converted.convertTimestampTicksToSeconds();

        // Every event is checked, tempo and meter events included, so times that fall exactly on a
        // change are compared too.
        for (int t = 0; t < c.file.getNumTracks(); ++t)
            for (int i = 0; i < c.file.getTrack (t)->getNumEvents(); ++i)
            {
                // Events are paired by track and index, so the conversion must leave each track's
                // order as it was.
                const auto ticks = c.file.getTrack (t)->getEventTime (i);
                ASSERT_EQ (map.toSeconds (ticks), converted.getTrack (t)->getEventTime (i)) << "track " << t << " tick " << ticks;
            }
    }
}

TEST (TempoMap, RefusesTempoEventsWithoutThreeBytesAndTimeDivisionsWithoutTime)
{
    // Each expected text is matched as a substring, so the shorter ones hold whatever tick the
    // message names.
    struct Case { const char* name; juce::MidiFile file; const char* expected; };
    const Case cases[] = {
        { "tempo of no bytes",    fileOf (480, { { note (0), rawMeta ({ 0xff, 0x51, 0x00 }, 240) } }), "malformed tempo event at tick 240" },
        { "tempo of two bytes",   fileOf (480, { { rawMeta ({ 0xff, 0x51, 0x02, 0x07, 0xa1 }, 0) } }), "malformed tempo event at tick 0" },
        { "tempo of four bytes",  fileOf (480, { { rawMeta ({ 0xff, 0x51, 0x04, 0x07, 0xa1, 0x20, 0x00 }, 0) } }), "malformed tempo event" },
        { "length cut short",     fileOf (480, { { rawMeta ({ 0xff, 0x51, 0x03, 0x07, 0xa1 }, 0) } }), "malformed tempo event" },
        { "division 0",           fileOf (0, { { note (0) } }), "its time division is 0" },
        { "SMPTE 0 per frame",    inSmpteTime (fileOf (480, { { note (0) } }), 25, 0), "its SMPTE time division has 0 ticks per frame" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempoMap map;
        const auto result = map.build (c.file);
        // ASSERT stops the test if a bad file is accepted. The check of the message below then
        // runs only for refusals.
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
    }

    // Other meta events may be of any length: only their place in time counts.
    TempoMap map;
    // Zero-length events of two other meta types, ahead of a note, must still build.
    EXPECT_TRUE (map.build (fileOf (480, { { rawMeta ({ 0xff, 0x58, 0x00 }, 10), rawMeta ({ 0xff, 0x03, 0x00 }, 20), note (30) } })).wasOk());
}
