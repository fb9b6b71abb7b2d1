#include "JackMidiInput.h"

#include <RtMidi.h>
#include <jack/jack.h>

namespace
{
    void ignoreJackMessage (const char*) {}

    /** Notes that something went wrong instead of letting the library print it. */
    void noteRtMidiError (RtMidiError::Type, const std::string&, void* failed)
    {
        *static_cast<bool*> (failed) = true;
    }
}

JackMidiInput::JackMidiInput (juce::MidiInputCallback& d)
    : destination (d)
{
    if (isJackServerRunning())
        open();
}

JackMidiInput::~JackMidiInput()
{
    if (input != nullptr)
        input->closePort();
}

void JackMidiInput::silenceJackLibrary()
{
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
}

bool JackMidiInput::isJackServerRunning()
{
    silenceJackLibrary();

    jack_status_t status {};
    auto* probe = jack_client_open ("KAV_Radudireri_probe", JackNoStartServer, &status);

    if (probe == nullptr)
        return false;

    jack_client_close (probe);
    return true;
}

void JackMidiInput::open()
{
    try
    {
        auto rtInput = std::make_unique<RtMidiIn> (RtMidi::UNIX_JACK, clientName);
        rtInput->setErrorCallback (noteRtMidiError, &rtMidiFailed);
        rtInput->ignoreTypes (true, true, true);      // no system exclusive, clock or active sensing
        rtInput->setCallback (messageArrived, this);
        rtInput->openVirtualPort (portName);

        if (! rtMidiFailed)
            input = std::move (rtInput);
    }
    catch (const RtMidiError&)
    {
        // The server went away between the probe and the port: no JACK MIDI this run.
    }
}

void JackMidiInput::messageArrived (double, std::vector<unsigned char>* bytes, void* self)
{
    if (bytes == nullptr || bytes->empty() || bytes->size() > 3)
        return;

    auto& owner = *static_cast<JackMidiInput*> (self);
    const juce::MidiMessage message (bytes->data(), (int) bytes->size(),
                                     juce::Time::getMillisecondCounterHiRes() * 0.001);
    owner.destination.handleIncomingMidiMessage (nullptr, message);
}
