// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** A MIDI input that stamps its events by an audio server's cycles (the JACK MIDI
    port). When the audio device runs on the same server's cycles, a block reads the
    clock here instead of at the moment its thread got to run, so it takes exactly the
    previous cycle's events, each at its own frame. */
class MidiCycleClock
{
public:
    virtual ~MidiCycleClock() = default;

    /** Audio thread, from the device callback of a cycle of that server: the reading
        of the device clock at which this block takes its MIDI. Allocates nothing. */
    virtual double clockForCycleBlock() const noexcept = 0;
};
