// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** What the "Audio Settings" dialog shows: the framework's device selector and, above
    it while no audio output runs, a line saying why, in words, and what the player can
    do about it. The line goes once a device runs. */
class AudioSettingsView : public juce::Component,
                          private juce::ChangeListener
{
public:
    /** `problem` is why no output could be opened when the dialog opened; empty when one
        runs. */
    AudioSettingsView (juce::AudioDeviceManager& deviceManager, const juce::String& problem);
    ~AudioSettingsView() override;

    /** The line shown for a problem. */
    static juce::String textFor (const juce::String& problem);

    bool isShowingProblem() const { return problemLine.isVisible(); }
    juce::String getProblemText() const { return problemLine.getText(); }

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    static constexpr int width = 450;
    static constexpr int selectorHeight = 350;
    static constexpr int problemHeight = 48;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void fitToSelector();

    juce::AudioDeviceManager& deviceManager;
    juce::Label problemLine;
    juce::AudioDeviceSelectorComponent selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsView)
};
