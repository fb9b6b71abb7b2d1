// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MidiCycleClock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

/** A JACK MIDI input port for the synth. The framework reads MIDI on Linux only
    through the ALSA sequencer, which many JACK set-ups do not bridge; this port lets
    JACK MIDI sources play the synth directly.

    Opens the client `clientName` with one input port `portName` when a JACK server
    is running, and passes every channel message it receives to `destination` exactly
    as a MIDI device does (stamped on the device clock), from JACK's own thread. The
    bytes of each JACK event are cut into messages here (see MidiByteParser), so a
    system exclusive message that never ends cannot swallow what follows it. Without a
    server it stays closed and prints nothing.

    JACK hands over a whole period's events at once, each with its frame in the period.
    Each is stamped with the time of its own frame (the cycle's start by the server's
    clock, plus its frame), not with the moment the period was read, so notes a
    sequencer places inside one period keep their distance. */
class JackMidiInput : public MidiCycleClock
{
public:
    explicit JackMidiInput (juce::MidiInputCallback& destination);
    ~JackMidiInput() override;

    bool isOpen() const noexcept { return client != nullptr; }

    /** Stops the JACK library from printing its complaints to stderr, above all that no
        server runs, which is the normal case on a desktop without JACK. Call it before
        any JACK client is tried, the audio device layer's included. */
    static void silenceJackLibrary();

    /** The clock reading at which an audio block should take its MIDI when the audio
        device is JACK too, on the same server: half a frame before the current cycle
        began. That block then gets exactly the events of the period before, each at its
        own frame (one period late, always the same), and those of the current period
        wait for the next block, whichever of the two clients JACK runs first. Call only
        from a JACK process callback (the audio device's), and only while isOpen(). */
    double clockForCycleBlock() const noexcept override;

    static constexpr const char* clientName = "KAV_Radudireri_MIDI";
    static constexpr const char* portName = "midi_in";

private:
    void open();
    void close();
    static int processCycle (jack_nframes_t numFrames, void* self);
    void passOn (const juce::uint8* bytes, size_t numBytes, double timeStamp);

    /** The current cycle's start on the device clock, and the seconds one frame lasts. */
    bool getCycleTiming (jack_nframes_t numFrames, double& start, double& secondsPerFrame) const noexcept;
    double toDeviceClock (jack_time_t microseconds) const noexcept;

    juce::MidiInputCallback& destination;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double clockOffset = 0.0;   // device clock minus the server's clock, in seconds; set once at open

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
