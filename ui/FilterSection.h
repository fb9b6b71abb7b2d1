// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ParameterBindings.h"
#include "ui/PresetSection.h"
#include "ui/buttons/LEDButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The voices' filter: low-, high- or band-pass, the filter envelope's depth, the
    cutoff and the resonance Q. */
class FilterSection : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public PresetSection::Listener
{
public:
    FilterSection (Audio& audio, PresetSection& presetSection,
                   ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~FilterSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void shouldUpdate (juce::ValueTree preset) override;

    static constexpr int numFilterTypes = 3;

    /** The section's controls and their parameters. */
    const ParameterBindings& getBindings() const noexcept { return bindings; }

private:
    Audio& audio;
    PresetSection& presetSection;

    juce::Label typeLabels[numFilterTypes] { { {}, "LP" }, { {}, "HP" }, { {}, "BP" } };
    juce::Label envLabel { {}, "ENV" };
    juce::Label cutoffLabel { {}, "CUTOFF" };
    juce::Label qLabel { {}, "Q" };
    LEDButton typeButtons[numFilterTypes]; // low-pass, high-pass, band-pass: button t is filter type t
    juce::Slider cutoffSlider;
    juce::Slider qSlider;
    juce::Slider envSlider;

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSection)
};
