// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

class Audio;
class JackMidiInput;

/** The program's audio and MIDI devices, around one engine: opens the default output
    (ALSA or JACK) and the MIDI inputs at start, with the JACK MIDI input when a JACK
    server runs, and makes the engine their audio and MIDI callback; opens an output
    for the settings dialog when none plays; fades the engine out before it closes them.

    Message thread only. The engine outlives it. */
class DeviceHost
{
public:
    enum class Devices
    {
        openDefault, ///< the program: default output, MIDI from every enabled input
        none         ///< windows in tests: no device opened, nothing to close
    };

    explicit DeviceHost (Audio& engine, Devices devices = Devices::openDefault);
    ~DeviceHost();

    /** From the application's shutdown: lets the engine fade its output to silence,
        waits for that (a few blocks' time at most, so a stalled device cannot hold up
        the quit), then stops the callbacks and closes the devices. Sound stopped
        straight from full level would end in a click. Called again, or on a host
        without devices, it does nothing more. */
    void closeDevices();

    /** Why no audio output could be opened at start, as the device layer said it;
        empty when one was opened, or when the host was told to open none. */
    const juce::String& getDeviceStartError() const noexcept { return deviceStartError; }

    /** When no audio output runs: looks for devices afresh, so that a JACK server
        started since the last look is found, and opens the default output of the first
        device type that has one, JACK first; with JACK it opens the JACK MIDI input too.
        Empty when an output runs afterwards (or already did), else why none does. A
        host told to open no device opens none. */
    juce::String openAvailableOutput();

    /** True while an audio output device plays. */
    bool isOutputRunning() const;

    /** True while a JACK server took the synth's JACK MIDI input port. */
    bool hasJackMidiInput() const noexcept;

    /** The devices; the settings dialog and the silent-start line work on it. */
    juce::AudioDeviceManager deviceManager;

private:
    void openDevices();
    void openJackMidiInput();
    void waitForClosingFade (juce::AudioIODevice& device);
    std::vector<juce::AudioIODeviceType*> deviceTypesWithOutputs();
    juce::String openDefaultOutput (juce::AudioIODeviceType& type);

    Audio& engine;
    const bool ownsDevices;
    juce::String deviceStartError;
    std::unique_ptr<JackMidiInput> jackMidiInput;

    JUCE_DECLARE_NON_COPYABLE (DeviceHost)
};
