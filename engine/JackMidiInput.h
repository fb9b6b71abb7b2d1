#pragma once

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
    server it stays closed and prints nothing. */
class JackMidiInput
{
public:
    explicit JackMidiInput (juce::MidiInputCallback& destination);
    ~JackMidiInput();

    bool isOpen() const noexcept { return client != nullptr; }

    /** Stops the JACK library from printing its complaints to stderr, above all that no
        server runs, which is the normal case on a desktop without JACK. Call it before
        any JACK client is tried, the audio device layer's included. */
    static void silenceJackLibrary();

    static constexpr const char* clientName = "KAV_Radudireri_MIDI";
    static constexpr const char* portName = "midi_in";

private:
    void open();
    void close();
    static int processCycle (jack_nframes_t numFrames, void* self);
    void passOn (const juce::uint8* bytes, size_t numBytes, double timeStamp);

    juce::MidiInputCallback& destination;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
