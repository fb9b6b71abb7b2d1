// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackMidiInput.h"

#include "MidiByteParser.h"

#include <jack/midiport.h>

namespace
{
    void ignoreJackMessage (const char*) {}
}

JackMidiInput::JackMidiInput (juce::MidiInputCallback& d)
    : destination (d)
{
    open();
}

JackMidiInput::~JackMidiInput()
{
    close();
}

void JackMidiInput::silenceJackLibrary()
{
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
}

void JackMidiInput::open()
{
    silenceJackLibrary();

    jack_status_t status {};
    client = jack_client_open (clientName, JackNoStartServer, &status);

    if (client == nullptr)
        return;   // no server: no JACK MIDI this run

    // The server's clock and the device clock (by which the engine places MIDI in its
    // blocks) may differ by a constant: measured once, so that every conversion of a
    // cycle's time, here and on the audio thread, gives exactly the same reading.
    clockOffset = juce::Time::getMillisecondCounterHiRes() * 0.001 - (double) jack_get_time() * 1.0e-6;

    port = jack_port_register (client, portName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    if (port == nullptr
        || jack_set_process_callback (client, processCycle, this) != 0
        || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
        port = nullptr;
    }
}

void JackMidiInput::close()
{
    if (client == nullptr)
        return;

    // Deactivating waits for a running cycle to end, so the destination is not called
    // once this returns.
    jack_deactivate (client);
    jack_client_close (client);
    client = nullptr;
    port = nullptr;
}

double JackMidiInput::toDeviceClock (jack_time_t microseconds) const noexcept
{
    return (double) microseconds * 1.0e-6 + clockOffset;
}

bool JackMidiInput::getCycleTiming (jack_nframes_t numFrames, double& start, double& secondsPerFrame) const noexcept
{
    jack_nframes_t frames = 0;
    jack_time_t cycleStart = 0, nextCycleStart = 0;
    float periodMicroseconds = 0.0f;

    if (jack_get_cycle_times (client, &frames, &cycleStart, &nextCycleStart, &periodMicroseconds) != 0
        || nextCycleStart <= cycleStart || numFrames == 0)
        return false;

    // The server's own mapping of frames to time for this cycle, as its documentation
    // advises: the distance to the next cycle's start, not the smoothed period.
    start = toDeviceClock (cycleStart);
    secondsPerFrame = (double) (nextCycleStart - cycleStart) * 1.0e-6 / (double) numFrames;
    return true;
}

double JackMidiInput::clockForCycleBlock() const noexcept
{
    double start = 0.0, secondsPerFrame = 0.0;

    if (! getCycleTiming (jack_get_buffer_size (client), start, secondsPerFrame))
        return juce::Time::getMillisecondCounterHiRes() * 0.001;

    return start - 0.5 * secondsPerFrame;
}

int JackMidiInput::processCycle (jack_nframes_t numFrames, void* self)
{
    auto& owner = *static_cast<JackMidiInput*> (self);
    auto* buffer = jack_port_get_buffer (owner.port, numFrames);
    const auto numEvents = jack_midi_get_event_count (buffer);

    // Without the server's timing (it has none to give) the events share the moment
    // they are read, as a device's would.
    double cycleStart = 0.0, secondsPerFrame = 0.0;
    if (! owner.getCycleTiming (numFrames, cycleStart, secondsPerFrame))
        cycleStart = juce::Time::getMillisecondCounterHiRes() * 0.001;

    for (jack_nframes_t i = 0; i < numEvents; ++i)
    {
        jack_midi_event_t event;

        if (jack_midi_event_get (&event, buffer, i) == 0)
            owner.passOn (event.buffer, event.size, cycleStart + (double) event.time * secondsPerFrame);
    }

    return 0;
}

void JackMidiInput::passOn (const juce::uint8* bytes, size_t numBytes, double timeStamp)
{
    // Each event is read on its own: nothing one event leaves open (a system exclusive
    // message without its end, a message cut short) reaches into the next.
    MidiByteParser::forEachMessage (bytes, numBytes, [&] (const juce::uint8* message, int size)
    {
        destination.handleIncomingMidiMessage (nullptr, juce::MidiMessage (message, size, timeStamp));
    });
}
