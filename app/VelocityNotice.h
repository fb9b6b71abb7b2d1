// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small label that shows the computer keyboard's velocity for a moment after C or
    V changed it, then hides itself. Hidden at start. */
class VelocityNotice : public juce::Label,
                       private juce::Timer
{
public:
    VelocityNotice();

    /** Shows "Velocity <n>" and starts the moment afresh. */
    void show (int velocity);

    static juce::String textFor (int velocity);

    static constexpr int shownMs = 1500;
    static constexpr int width = 120;
    static constexpr int height = 22;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocityNotice)
};
