// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle button drawn as a red dot, dark or lit, that can blink: it fades out over
    six 40 ms steps and snaps back to fully opaque. */
class LEDButton : public juce::Button,
                  private juce::Timer
{
public:
    explicit LEDButton (const juce::String& name = {});
    ~LEDButton() override;

    /** Starts a blink; a blink already running starts again at full opacity. */
    void flash();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    void timerCallback() override;

    juce::Image offImage;
    juce::Image onImage;
    float flashLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDButton)
};
