#include "PushButton.h"

// Stand-in until the panel's buttons land: a plain toggle with no picture.
PushButton::PushButton (const juce::String& name) : juce::Button (name)
{
    setClickingTogglesState (true);
}

PushButton::~PushButton() = default;

void PushButton::paintButton (juce::Graphics&, bool, bool) {}
