#pragma once

#include "ui/PresetSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** Stand-in with the final constructor; the section's controls arrive with their own change. */
class ADSRSection : public juce::Component
{
public:
    ADSRSection (Audio& audio, int envelopeIndex, PresetSection& presetSection);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRSection)
};
