#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class RtMidiIn;

/** A JACK MIDI input port for the synth. The framework reads MIDI on Linux only
    through the ALSA sequencer, which many JACK set-ups do not bridge; this port lets
    JACK MIDI sources play the synth directly.

    Opens the client `clientName` with one input port `portName` when a JACK server
    is running, and passes every short message it receives to `destination` exactly as
    a MIDI device does (stamped on the device clock), from JACK's own thread. Without
    a server it stays closed and prints nothing. */
class JackMidiInput
{
public:
    explicit JackMidiInput (juce::MidiInputCallback& destination);
    ~JackMidiInput();

    bool isOpen() const noexcept { return input != nullptr; }

    /** Stops the JACK library from printing its complaints to stderr, above all that no
        server runs, which is the normal case on a desktop without JACK. Call it before
        any JACK client is tried, the audio device layer's included. */
    static void silenceJackLibrary();

    static constexpr const char* clientName = "KAV_Radudireri_MIDI";
    static constexpr const char* portName = "midi_in";

private:
    static bool isJackServerRunning();
    void open();
    static void messageArrived (double deltaSeconds, std::vector<unsigned char>* bytes, void* self);

    juce::MidiInputCallback& destination;
    bool rtMidiFailed = false;   // set by the library's error reports instead of printing them
    std::unique_ptr<RtMidiIn> input;

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
