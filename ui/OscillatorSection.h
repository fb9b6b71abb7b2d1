#pragma once

#include "ui/PresetSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** Stand-in with the final constructor; the section's controls arrive with their own change. */
class OscillatorSection : public juce::Component
{
public:
    OscillatorSection (Audio& audio, int oscillator, PresetSection& presetSection);

    /** x and width, in this section's coordinates, of control i (0 the on/off button,
        5 octave shift, 6 detune, 7 level), for the panel's captions. */
    int getComponentX (int index) const;
    int getComponentWidth (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorSection)
};
