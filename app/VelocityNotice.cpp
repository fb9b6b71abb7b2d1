// SPDX-License-Identifier: GPL-3.0-or-later
#include "VelocityNotice.h"

VelocityNotice::VelocityNotice()
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.75f));
    setColour (juce::Label::textColourId, juce::Colours::white);
    // Clicks fall through to the panel beneath, so a notice over a control never blocks it.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

juce::String VelocityNotice::textFor (int velocity)
{
    return "Velocity " + juce::String (velocity);
}

void VelocityNotice::show (int velocity)
{
    setText (textFor (velocity), juce::dontSendNotification);
    setVisible (true);
    // Raised without taking keyboard focus, so keys keep reaching the content.
    toFront (false);
    // Restarting a running timer gives each change the full shownMs.
    startTimer (shownMs);
}

void VelocityNotice::timerCallback()
{
    stopTimer();
    setVisible (false);
}
