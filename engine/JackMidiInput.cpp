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

int JackMidiInput::processCycle (jack_nframes_t numFrames, void* self)
{
    auto& owner = *static_cast<JackMidiInput*> (self);
    auto* buffer = jack_port_get_buffer (owner.port, numFrames);
    const auto numEvents = jack_midi_get_event_count (buffer);
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;

    for (jack_nframes_t i = 0; i < numEvents; ++i)
    {
        jack_midi_event_t event;

        if (jack_midi_event_get (&event, buffer, i) == 0)
            owner.passOn (event.buffer, event.size, now);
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
