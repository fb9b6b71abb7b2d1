#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The synth panel. The sections arrive with their own changes; until then the
    panel is an empty area over the window's white background. */
class SynthUI : public juce::Component
{
public:
    explicit SynthUI (Audio& audio);

private:
    Audio& audio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthUI)
};
