#include "LEDButton.h"

// Stand-in until the panel's buttons land: a plain toggle with no picture.
LEDButton::LEDButton (const juce::String& name) : juce::Button (name)
{
    setClickingTogglesState (true);
}

LEDButton::~LEDButton() = default;

void LEDButton::flash() {}

void LEDButton::paintButton (juce::Graphics&, bool, bool) {}

void LEDButton::timerCallback() {}
