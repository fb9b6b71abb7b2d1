// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceHost.h"

#include "JackMidiInput.h"
#include "engine/Audio.h"

#include <algorithm>

namespace
{
    constexpr const char* keyboardName = "Keystation Mini 32";
}

DeviceHost::DeviceHost (Audio& e, Devices devices)
    : engine (e),
      ownsDevices (devices == Devices::openDefault)
{
    if (ownsDevices)
        openDevices();
}

DeviceHost::~DeviceHost()
{
    closeDevices();
}

void DeviceHost::openDevices()
{
    JackMidiInput::silenceJackLibrary();
    deviceStartError = deviceManager.initialiseWithDefaultDevices (0, 2);

    // The device layer says nothing when it simply found no output device at all.
    if (deviceStartError.isEmpty() && deviceManager.getCurrentAudioDevice() == nullptr)
        deviceStartError = "no audio output device was found";

    // Before the audio callback runs, which reads the port's cycle clock.
    openJackMidiInput();

    deviceManager.addMidiInputDeviceCallback ({}, &engine);
    deviceManager.addAudioCallback (&engine);

    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (input.name == keyboardName)
            deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
}

void DeviceHost::openJackMidiInput()
{
    // The engine is only ever given a port that opened, and it keeps it until the
    // callbacks are removed: one that found no server may be replaced while the
    // callback runs, as the engine never reads it.
    jackMidiInput = std::make_unique<JackMidiInput> (engine);

    if (jackMidiInput->isOpen())
        engine.setMidiCycleClock (jackMidiInput.get());
}

void DeviceHost::closeDevices()
{
    if (! ownsDevices)
        return;

    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isPlaying())
        waitForClosingFade (*device);

    deviceManager.removeAudioCallback (&engine);
    deviceManager.removeMidiInputDeviceCallback ({}, &engine);

    // Its thread feeds the engine's live MIDI, so it goes before the devices; the
    // callback that read its clock has just been removed.
    engine.setMidiCycleClock (nullptr);
    jackMidiInput = nullptr;
    deviceManager.closeAudioDevice();
}

void DeviceHost::waitForClosingFade (juce::AudioIODevice& device)
{
    engine.fadeOutOutput();

    // The fade lasts closingFadeSeconds from the next block on; the block in flight and
    // one or two late ones are allowed for, but never more than a quarter of a second.
    const double rate = device.getCurrentSampleRate() > 0.0 ? device.getCurrentSampleRate() : 44100.0;
    const double blockSeconds = device.getCurrentBufferSizeSamples() / rate;
    const double waitMilliseconds = juce::jmin (250.0, 1000.0 * (Audio::closingFadeSeconds + 3.0 * blockSeconds));
    const double deadline = juce::Time::getMillisecondCounterHiRes() + waitMilliseconds;

    while (! engine.hasFadedOut() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (1);
}

bool DeviceHost::hasJackMidiInput() const noexcept
{
    return jackMidiInput != nullptr && jackMidiInput->isOpen();
}

bool DeviceHost::isOutputRunning() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

juce::String DeviceHost::openAvailableOutput()
{
    if (! ownsDevices || isOutputRunning())
        return {};

    juce::String error = "no JACK server runs and no sound card answers";

    for (auto* type : deviceTypesWithOutputs())
    {
        error = openDefaultOutput (*type);

        if (isOutputRunning())
        {
            // A JACK server that came after the start has no MIDI port of ours yet.
            if (! hasJackMidiInput())
                openJackMidiInput();

            return {};
        }
    }

    return error;
}

std::vector<juce::AudioIODeviceType*> DeviceHost::deviceTypesWithOutputs()
{
    std::vector<juce::AudioIODeviceType*> types;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();   // the device layer keeps what it found at start

        if (! type->getDeviceNames (false).isEmpty())
            types.push_back (type);
    }

    // A running JACK server holds the sound card, whose own device is then busy.
    std::stable_partition (types.begin(), types.end(), [] (auto* type) { return type->getTypeName() == "JACK"; });
    return types;
}

juce::String DeviceHost::openDefaultOutput (juce::AudioIODeviceType& type)
{
    // Choosing another type opens its default devices, as the dialog's box does.
    if (deviceManager.getCurrentAudioDeviceType() != type.getTypeName())
        deviceManager.setCurrentAudioDeviceType (type.getTypeName(), true);

    if (isOutputRunning())
        return {};

    // The type was already chosen, or its defaults failed: ask for its default output
    // by name, which also tells why it cannot be opened.
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = type.getDeviceNames (false)[juce::jmax (0, type.getDefaultDeviceIndex (false))];
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    return error.isNotEmpty() || isOutputRunning() ? error : "the " + type.getTypeName() + " output did not start";
}
