// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One step of the arpeggiator: opaque red while its step is active, dark grey while
    it is not, and a white flash fading back to red when its step sounds.
    A click changes nothing by itself; the owning section decides. */
class ArpeggiatorButton : public juce::TextButton,
                          private juce::Timer
{
public:
    ArpeggiatorButton();
    ~ArpeggiatorButton() override;

    void setState (bool active);
    bool getState() const { return state; }

    /** Starts a flash; does nothing while the step is inactive. */
    void flash();

private:
    void timerCallback() override;

    bool state = true;
    float flashLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpeggiatorButton)
};
