// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioSettingsView.h"

// The selector offers no inputs or up to two, and exactly two outputs.
AudioSettingsView::AudioSettingsView (juce::AudioDeviceManager& manager, const juce::String& problem)
    : deviceManager (manager),
      selector (manager,
                0, 2,     // inputs
                2, 2,     // outputs
                true,     // MIDI inputs
                true,     // MIDI output
                true,     // stereo pairs
                false)    // advanced options shown
{
    // The line is added hidden by addChildComponent and is visible only when a problem was given;
    // nothing here shows it again later.
    problemLine.setText (textFor (problem), juce::dontSendNotification);
    problemLine.setJustificationType (juce::Justification::centredLeft);
    problemLine.setColour (juce::Label::backgroundColourId, juce::Colour (0xfffff3c4));
    problemLine.setColour (juce::Label::textColourId, juce::Colours::black);
    problemLine.setVisible (problem.isNotEmpty());
    addChildComponent (problemLine);

    // The selector fits its own height to the controls the current device needs.
    selector.setSize (width, selectorHeight);
    addAndMakeVisible (selector);
    // Called after the selector is added, so the view starts as tall as both parts: with a
    // problem, 48 + 350 = 398 pixels; without, 350.
    fitToSelector();

    deviceManager.addChangeListener (this);
}

AudioSettingsView::~AudioSettingsView()
{
    deviceManager.removeChangeListener (this);
}

juce::String AudioSettingsView::textFor (const juce::String& problem)
{
    const auto reason = problem.trim().upToFirstOccurrenceOf ("\n", false, false);
    return "No audio output could be opened: " + reason + ". Start a JACK server or connect a sound card, then open this dialog again.";
}

void AudioSettingsView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* device = deviceManager.getCurrentAudioDevice();

    // Checking visibility first means only the first running device hides the line and resizes the
    // view; later changes pass through without a resize.
    if (problemLine.isVisible() && device != nullptr && device->isPlaying())
    {
        problemLine.setVisible (false);
        // Shrinks the view by problemHeight, and the selector moves up to the top.
        fitToSelector();
    }
}

void AudioSettingsView::childBoundsChanged (juce::Component* child)
{
    // The selector changes its own height as the device changes, and the view follows it so
    // nothing is cut off.
    if (child == &selector)
        fitToSelector();
}

void AudioSettingsView::fitToSelector()
{
    const int top = problemLine.isVisible() ? problemHeight : 0;
    setSize (width, top + selector.getHeight());
    // resized() is called directly so the layout is redone even when setSize leaves the size
    // unchanged.
    resized();
}

void AudioSettingsView::resized()
{
    auto area = getLocalBounds();

    if (problemLine.isVisible())
        problemLine.setBounds (area.removeFromTop (problemHeight).reduced (8, 4));

    // Only the selector's position is set here; its size stays its own.
    selector.setTopLeftPosition (area.getPosition());
}
