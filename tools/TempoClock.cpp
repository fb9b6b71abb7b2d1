// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempoClock.h"

namespace
{
    constexpr juce::uint32 tempoDataBytes = 3;
}

juce::Result TempoClock::checkTimeFormat (short timeFormat)
{
    // A negative division keeps ticks per frame in its low byte, and 0 there would make toSeconds
    // divide by zero.
    if (timeFormat == 0)
        return juce::Result::fail ("not a usable MIDI file (its time division is 0)");

    if (timeFormat < 0 && (timeFormat & 0xff) == 0)
        return juce::Result::fail ("not a usable MIDI file (its SMPTE time division has 0 ticks per frame)");

    return juce::Result::ok();
}

double TempoClock::readTempo (const juce::uint8* data, juce::uint32 size) noexcept
{
    if (size != tempoDataBytes)
        return -1.0;

    // The data is a 24-bit count of microseconds per quarter note, so 500000 gives 0.5 seconds,
    // which is 120 BPM.
    return (((unsigned int) data[0] << 16) | ((unsigned int) data[1] << 8) | data[2]) / 1000000.0;
}

TempoClock::TempoClock (short format) noexcept
    : timeFormat (format)
{
    // The clock starts at 0.5 seconds per quarter note; at 480 ticks per quarter that is 0.5 / 480
    // seconds per tick. An SMPTE division leaves both values at 0, and toSeconds does not use
    // them.
    if (timeFormat > 0)
    {
        tickLength = 1.0 / (timeFormat & 0x7fff);
        secondsPerTick = 0.5 * tickLength;
    }
}

void TempoClock::sumUpTo (double tick) noexcept
{
    // The running sum is kept in exactly the order of operations the framework's own
    // conversion uses: once for each tick that holds a change.
    if (tick == lastChangeTick)
        return;

    secondsAtLastChange += (tick - lastChangeTick) * secondsPerTick;
    lastChangeTick = tick;
}

void TempoClock::changeTempo (double tick, double secondsPerQuarter) noexcept
{
    sumUpTo (tick);
    secondsPerTick = tickLength * secondsPerQuarter;
}

void TempoClock::markTimeSignature (double tick) noexcept
{
    sumUpTo (tick);
}

double TempoClock::toSeconds (double tick) const noexcept
{
    // The divisor is frames per second times ticks per frame: a high byte of -25 and a low byte of
    // 40 give 1000 ticks a second.
    if (timeFormat < 0)
        return tick / (-(timeFormat >> 8) * (timeFormat & 0xff));

    return secondsAtLastChange + (tick - lastChangeTick) * secondsPerTick;
}
