// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioDeviceNotice.h"

// deviceHasRun starts true when the start error is empty, so the update() at the end of this
// constructor hides the notice at once.
AudioDeviceNotice::AudioDeviceNotice (juce::AudioDeviceManager& manager, const juce::String& startError)
    : deviceManager (manager),
      deviceHasRun (startError.isEmpty())
{
    setText (textFor (startError), juce::dontSendNotification);
    setJustificationType (juce::Justification::centredLeft);
    setFont (juce::Font (14.0f));
    setColour (juce::Label::backgroundColourId, juce::Colour (0xfffff3c4));
    setColour (juce::Label::textColourId, juce::Colours::black);
    setMinimumHorizontalScale (0.7f);
    setInterceptsMouseClicks (false, false);

    // Registered before update() runs, so a device that starts after this check still reaches
    // changeListenerCallback and hides the notice.
    deviceManager.addChangeListener (this);
    update();
}

AudioDeviceNotice::~AudioDeviceNotice()
{
    deviceManager.removeChangeListener (this);
}

juce::String AudioDeviceNotice::textFor (const juce::String& startError)
{
    // Only the first line of the trimmed error is shown: "a\nb" gives "a".
    const auto reason = startError.trim().upToFirstOccurrenceOf ("\n", false, false);
    return "No sound: the audio output could not be opened (" + reason + "). Choose a device under File "
           + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xba")) + " Audio Prefrences.";
}

void AudioDeviceNotice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

bool AudioDeviceNotice::isDeviceRunning() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

void AudioDeviceNotice::update()
{
    // A latch: once a device has run, deviceHasRun stays true, so the notice stays hidden even if
    // the device later stops.
    deviceHasRun = deviceHasRun || isDeviceRunning();
    setVisible (! deviceHasRun);
}
