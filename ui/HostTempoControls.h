// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/HostTempo.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the arpeggiator section adds in a plug-in: the "Follow host tempo" switch and,
    while the arpeggiator runs on the host's tempo, that tempo in the tempo knob's place:
    a greyed knob that cannot be turned, captioned "HOST TEMPO:", showing the host's
    tempo as the host gives it (92.5, say). The preset's own tempo knob comes back when
    the switch is off or the host gives no tempo; its value is never touched, so presets
    keep their tempo. The program never offers a host tempo and shows none of this.

    Message thread. The tempo comes from the audio thread through HostTempo, read here
    ten times a second. */
class HostTempoControls : private juce::Timer,
                          private juce::Button::Listener
{
public:
    /** `tempoKnob` is the preset's tempo knob. */
    HostTempoControls (HostTempo& hostTempo, juce::Slider& tempoKnob);
    ~HostTempoControls() override;

    /** Adds the controls to `section` if a host may give a tempo; call it once the tempo
        knob is set up there, whose look and range the shown tempo takes. */
    void addTo (juce::Component& section);

    /** The switch goes at `switchBounds`; the shown tempo takes the tempo knob's
        bounds, so call it after the knob is laid out. */
    void setBounds (juce::Rectangle<int> switchBounds);

    /** What the timer does: brings the switch and the shown tempo in line with the engine. */
    void refresh();

    static constexpr int pollHz = 10;

private:
    void timerCallback() override { refresh(); }
    void buttonClicked (juce::Button*) override;
    static juce::String tempoText (double bpm);

    HostTempo& hostTempo;
    juce::Slider& tempoKnob;
    juce::Slider shownTempo;
    juce::Label shownTempoCaption { {}, "HOST TEMPO:" };
    juce::ToggleButton followSwitch { "Follow host tempo" };
    double shownBpm = 0.0;

    JUCE_DECLARE_NON_COPYABLE (HostTempoControls)
};
