// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ParameterBindings.h"
#include "ui/PresetSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** One envelope strip, A, D, S and R: the amplitude envelope (index 0) or the filter
    envelope (index 1). The filter envelope's sustain shows percent. */
class ADSRSection : public juce::Component,
                    public juce::Slider::Listener,
                    public PresetSection::Listener
{
public:
    static constexpr int amplitudeEnvelope = 0;
    static constexpr int filterEnvelope = 1;

    ADSRSection (Audio& audio, int envelopeIndex, PresetSection& presetSection,
                 ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~ADSRSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void shouldUpdate (juce::ValueTree preset) override;

    /** The section's controls and their parameters. */
    const ParameterBindings& getBindings() const noexcept { return bindings; }

private:
    void setUpSlider (juce::Slider& slider, juce::Label& label, double interval, double skew);

    Audio* audio;
    PresetSection* presetSection;

    juce::Label attackLabel { {}, "A" };
    juce::Label decayLabel { {}, "D" };
    juce::Label sustainLabel { {}, "S" };
    juce::Label releaseLabel { {}, "R" };
    juce::Slider attackSlider;
    juce::Slider decaySlider;
    juce::Slider sustainSlider;
    juce::Slider releaseSlider;
    const int envelopeIndex;

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRSection)
};
