// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "arpeggiator/Arpeggiator.h"
#include "ui/HostTempoControls.h"
#include "ui/ParameterBindings.h"
#include "ui/PresetSection.h"
#include "ui/StepFlashRelay.h"
#include "ui/buttons/ArpeggiatorButton.h"
#include "ui/buttons/PushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The arpeggiator's controls: ON, LATCH and VEL, tempo, resolution, gate, swing and
    fixed velocity, the pattern order and eight step buttons that switch single steps
    and flash while the arpeggio plays; in a plug-in also the host's tempo and the
    switch to follow it (HostTempoControls).

    Everything runs on the message thread except shouldFlash(), which the arpeggiator
    calls on the audio thread; it only marks the step for the message thread. */
class ArpeggiatorSection : public juce::Component,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener,
                           public Arpeggiator::Listener,
                           public PresetSection::Listener
{
public:
    ArpeggiatorSection (Audio& audio, PresetSection& presetSection,
                        ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~ArpeggiatorSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void shouldFlash (int step) override;
    void shouldUpdate (juce::ValueTree preset) override;

    /** Every control but ON. */
    void controlsEnabled (bool enabled);

    static constexpr int numSteps = Arpeggiator::numSteps;

    /** The section's controls and their parameters. */
    const ParameterBindings& getBindings() const noexcept { return bindings; }

private:
    void switchOn (bool on);
    void switchLatch (bool latch);
    void addKnob (juce::Slider& knob, juce::Label& label, double interval);
    void addSwitch (PushButton& button, juce::Label& label, bool initialState);
    void addCaption (juce::Label& label, juce::Component& control);

    Audio& audio;
    PresetSection& presetSection;

    juce::Slider bpmSlider;
    juce::Slider resolutionSlider;
    juce::Slider swingSlider;
    juce::Slider velocityAmountSlider;
    juce::Slider gateSlider;
    juce::Label onLabel { {}, "ON" };
    juce::Label latchLabel { {}, "LATCH" };
    juce::Label bpmLabel { {}, "ARPEGGIATOR BPM:" };
    juce::Label patternLabel { {}, "ARPEGGIATOR PATTERN:" };
    juce::Label resolutionLabel { {}, "ARPEGGIATOR RESOLUTION:" };
    juce::Label swingLabel { {}, "SWING" };
    juce::Label velocityLabel { {}, "VEL" };
    juce::Label amountLabel { {}, "AMOUNT" };
    juce::Label gateLabel { {}, "GATE" };
    PushButton onButton;
    PushButton latchButton;
    PushButton velocityButton;
    juce::ComboBox patternBox;
    ArpeggiatorButton stepButtons[numSteps];

    ParameterBindings bindings;
    HostTempoControls hostTempoControls;

    // After the step buttons, so that it stops before they go.
    StepFlashRelay flashRelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpeggiatorSection)
};
