// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ParameterBindings.h"
#include "ui/PresetSection.h"
#include "ui/buttons/LEDButton.h"
#include "ui/buttons/PushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The strip of one oscillator: on/off, four waveshape buttons under their pictures,
    octave shift, detune and level. Every change goes to the engine through the
    parameter queue; a waveshape change also replaces the strip's voices at once. */
class OscillatorSection : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Slider::Listener,
                          public PresetSection::Listener
{
public:
    OscillatorSection (Audio& audio, int oscillator, PresetSection& presetSection,
                       ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~OscillatorSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void shouldUpdate (juce::ValueTree preset) override;

    /** x and width, in this section's coordinates, of control i (0 the on/off button,
        1..4 the waveshape buttons, 5 octave shift, 6 detune, 7 level), for the panel's
        captions; 0 for any other i. */
    int getComponentX (int index) const;
    int getComponentWidth (int index) const;

    static constexpr int numWaveshapes = 4;
    static constexpr int noiseWaveshape = 3;

    /** The section's controls and their parameters. */
    const ParameterBindings& getBindings() const noexcept { return bindings; }

private:
    const juce::Component* controlAt (int index) const;
    void selectWaveshape (int waveshape, bool isOn);
    void showPitchControls (bool pitched);

    Audio& audio;
    PresetSection& presetSection;

    juce::Slider octaveShiftSlider;
    juce::Slider detuneSlider;
    juce::Slider levelSlider;
    LEDButton waveshapeButtons[numWaveshapes]; // sine, square, saw, noise: button k is waveshape k
    PushButton onButton;
    juce::Image waveshapeImages[numWaveshapes];
    juce::ImageComponent waveshapePictures[numWaveshapes];
    const int oscillator;

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorSection)
};
