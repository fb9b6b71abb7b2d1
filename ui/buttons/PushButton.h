// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle button drawn as a square red button, up (inactive) or down (active). */
class PushButton : public juce::Button
{
public:
    explicit PushButton (const juce::String& name = {});
    ~PushButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    juce::Image inactiveImage;
    juce::Image activeImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PushButton)
};
