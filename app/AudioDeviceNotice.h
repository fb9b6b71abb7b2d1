// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** One line that explains a silent start: when no audio output could be opened, it
    names the error the device layer gave and points at the audio settings. It goes
    away for good once a device runs, whether chosen in the dialog or come back by
    itself. Hidden from the start when the start error is empty. */
class AudioDeviceNotice : public juce::Label,
                          private juce::ChangeListener
{
public:
    AudioDeviceNotice (juce::AudioDeviceManager& deviceManager, const juce::String& startError);
    ~AudioDeviceNotice() override;

    /** The line shown for a start error. */
    static juce::String textFor (const juce::String& startError);

    static constexpr int height = 22;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isDeviceRunning() const;
    void update();

    juce::AudioDeviceManager& deviceManager;
    bool deviceHasRun = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceNotice)
};
