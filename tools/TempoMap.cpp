#include "TempoMap.h"

#include <algorithm>

namespace
{
    constexpr juce::uint8 metaStatus = 0xff;
    constexpr juce::uint8 tempoType = 0x51;
    constexpr juce::uint8 timeSignatureType = 0x58;
    constexpr int tempoDataBytes = 3;

    /** The meta event's type, or -1 for any other message; read from the bytes that
        are there only. */
    int metaType (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        return message.getRawDataSize() >= 2 && data[0] == metaStatus ? data[1] : -1;
    }

    /** Microseconds per quarter note as seconds, or a negative number when the event
        does not hold exactly the three bytes of a tempo. */
    double readTempo (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        const int size = message.getRawDataSize();
        const auto length = juce::MidiMessage::readVariableLengthValue (data + 2, size - 2);

        if (! length.isValid() || length.value != tempoDataBytes || size != 2 + length.bytesUsed + tempoDataBytes)
            return -1.0;

        const auto* tempo = data + 2 + length.bytesUsed;
        return (((unsigned int) tempo[0] << 16) | ((unsigned int) tempo[1] << 8) | tempo[2]) / 1000000.0;
    }
}

juce::Result TempoMap::build (const juce::MidiFile& fileInTicks)
{
    breakpoints.clear();
    timeFormat = fileInTicks.getTimeFormat();

    if (timeFormat == 0)
        return juce::Result::fail ("not a usable MIDI file (its time division is 0)");

    if (timeFormat < 0)
        return (timeFormat & 0xff) == 0 ? juce::Result::fail ("not a usable MIDI file (its SMPTE time division has 0 ticks per frame)")
                                        : juce::Result::ok();

    tickLength = 1.0 / (timeFormat & 0x7fff);
    initialSecondsPerTick = 0.5 * tickLength;

    std::vector<Change> changes;
    const auto collected = collectChanges (fileInTicks, changes);

    if (collected.failed())
        return collected;

    placeBreakpoints (changes);
    return juce::Result::ok();
}

juce::Result TempoMap::collectChanges (const juce::MidiFile& fileInTicks, std::vector<Change>& changes) const
{
    // Tempo changes first, then time signatures, each in track order: at one tick the
    // last tempo given wins, and a time signature marks a point the time is summed at.
    for (const auto type : { tempoType, timeSignatureType })
    {
        for (int t = 0; t < fileInTicks.getNumTracks(); ++t)
        {
            for (const auto* holder : *fileInTicks.getTrack (t))
            {
                const auto& message = holder->message;

                if (metaType (message) != type)
                    continue;

                const auto tick = message.getTimeStamp();
                const auto secondsPerQuarter = type == tempoType ? readTempo (message) : 0.0;

                if (secondsPerQuarter < 0.0)
                    return juce::Result::fail ("malformed tempo event at tick " + juce::String ((juce::int64) tick)
                                               + " (it must hold 3 bytes)");

                changes.push_back ({ tick, type == tempoType, secondsPerQuarter });
            }
        }
    }

    std::stable_sort (changes.begin(), changes.end(), [] (const Change& a, const Change& b) { return a.tick < b.tick; });
    return juce::Result::ok();
}

void TempoMap::placeBreakpoints (const std::vector<Change>& changes)
{
    // The running sum is kept in exactly the order of operations the framework's own
    // conversion uses, so a file converted here plays sample for sample as before.
    double lastTick = 0.0, seconds = 0.0, secondsPerTick = initialSecondsPerTick;

    for (size_t i = 0; i < changes.size();)
    {
        const auto tick = changes[i].tick;
        seconds += (tick - lastTick) * secondsPerTick;
        lastTick = tick;

        for (; i < changes.size() && changes[i].tick == tick; ++i)
            if (changes[i].isTempo)
                secondsPerTick = tickLength * changes[i].secondsPerQuarter;

        breakpoints.push_back ({ tick, seconds, secondsPerTick });
    }
}

double TempoMap::toSeconds (double ticks) const
{
    if (timeFormat < 0)
        return ticks / (-(timeFormat >> 8) * (timeFormat & 0xff));

    // The changes strictly before this tick apply; one at the tick itself starts there.
    const auto after = std::lower_bound (breakpoints.begin(), breakpoints.end(), ticks,
                                         [] (const Breakpoint& b, double t) { return b.tick < t; });

    if (after == breakpoints.begin())
        return 0.0 + (ticks - 0.0) * initialSecondsPerTick;

    const auto& last = *std::prev (after);
    return last.seconds + (ticks - last.tick) * last.secondsPerTick;
}
