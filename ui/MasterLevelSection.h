// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ParameterBindings.h"
#include "ui/PresetSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The output level knob, "MASTER LEVEL", 0 to 3. */
class MasterLevelSection : public juce::Component,
                           public juce::Slider::Listener,
                           public PresetSection::Listener
{
public:
    // Binds the level slider to the master level parameter, takes its range and default from the
    // table, and registers this section as the preset section's listener.
    MasterLevelSection (Audio& audio, PresetSection& presetSection,
                        ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~MasterLevelSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Queues the slider's new value for the engine through the bindings.
    void sliderValueChanged (juce::Slider* slider) override;
    // Sets the slider to the preset's level; its asynchronous notification then sends the value
    // again if it moved.
    void shouldUpdate (juce::ValueTree preset) override;

    /** The section's controls and their parameters. */
    const ParameterBindings& getBindings() const noexcept { return bindings; }

private:
    Audio* audio;
    PresetSection* presetSection;

    juce::Label levelLabel { {}, "MASTER LEVEL" };
    juce::Slider levelSlider;

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterLevelSection)
};
