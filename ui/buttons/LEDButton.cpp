// SPDX-License-Identifier: GPL-3.0-or-later
#include "LEDButton.h"

#include "ui/ImagesFolder.h"

namespace
{
    // At 25 ticks a second, each blink step lasts 40 ms.
    constexpr int blinkTicksPerSecond = 25;
    constexpr float blinkStep = 0.15f;
    constexpr float blinkEnd = 0.05f;
}

LEDButton::LEDButton (const juce::String& name)
    : juce::Button (name),
      offImage (ImagesFolder::load ("redDotOff.png")),
      onImage (ImagesFolder::load ("redDotOn.png"))
{
    setClickingTogglesState (true);
}

LEDButton::~LEDButton() = default;

void LEDButton::flash()
{
    // Starting again from 1 is what lets a second flash() during a blink restart it at full
    // opacity.
    flashLevel = 1.0f;
    setAlpha (1.0f);
    startTimerHz (blinkTicksPerSecond);
}

void LEDButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = getToggleState() ? onImage : offImage;
    g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
}

void LEDButton::timerCallback()
{
    // From 1.0 the alpha goes 0.85, 0.70, 0.55, 0.40, 0.25, 0.10; the seventh tick reaches -0.05,
    // below blinkEnd, and snaps back to 1.
    flashLevel -= blinkStep;

    // The fade ends by snapping back, so a blink never leaves the button dimmed.
    if (flashLevel < blinkEnd)
    {
        setAlpha (1.0f);
        stopTimer();
    }
    else
    {
        setAlpha (flashLevel);
    }
}
