// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArpeggiatorButton.h"

namespace
{
    constexpr int flashTicksPerSecond = 25;
    constexpr float flashStep = 0.15f;
    constexpr float flashEnd = 0.05f;

    const juce::Colour activeColour { 0xffff0000 };
    // Dark and grey: a half-transparent red read as a step caught between flashes.
    const juce::Colour inactiveColour { 0xff3a3636 };

    juce::Colour flashColour (float whiteLevel)
    {
        return activeColour.overlaidWith (juce::Colours::white.withAlpha (whiteLevel));
    }
}

ArpeggiatorButton::ArpeggiatorButton()
{
    setColour (juce::TextButton::buttonColourId, activeColour);
}

ArpeggiatorButton::~ArpeggiatorButton() = default;

void ArpeggiatorButton::setState (bool active)
{
    // A flash that is running is left to its next tick, which puts the colour right.
    state = active;
    setColour (juce::TextButton::buttonColourId, active ? activeColour : inactiveColour);
}

void ArpeggiatorButton::flash()
{
    if (! state)
        return;

    flashLevel = 1.0f;
    setColour (juce::TextButton::buttonColourId, flashColour (flashLevel));
    startTimerHz (flashTicksPerSecond);
}

void ArpeggiatorButton::timerCallback()
{
    flashLevel -= flashStep;

    if (! state)
    {
        // The step was switched off during the flash.
        setColour (juce::TextButton::buttonColourId, inactiveColour);
        stopTimer();
    }
    else if (flashLevel < flashEnd)
    {
        flashLevel = 0.0f;
        setColour (juce::TextButton::buttonColourId, flashColour (flashLevel));
        stopTimer();
    }
    else
    {
        setColour (juce::TextButton::buttonColourId, flashColour (flashLevel));
    }
}
