// SPDX-License-Identifier: GPL-3.0-or-later
#include "OscillatorSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/ImagesFolder.h"

namespace
{
    constexpr const char* pictureFiles[OscillatorSection::numWaveshapes] = {
        "oscillator_sine.gif", "oscillator_square.gif", "oscillator_saw.gif", "oscillator_noise.gif"
    };

    static_assert (OscillatorSection::numWaveshapes == ParameterTable::choicesOf (ParameterIds::oscWaveshape1).count,
                   "one button per waveshape");
}

OscillatorSection::OscillatorSection (Audio& a, int oscillatorIndex, PresetSection& presets,
                                      ParameterBindings::Start start)
    : audio (a),
      presetSection (presets),
      oscillator (oscillatorIndex),
      bindings (a, {
          { &levelSlider,       ParameterIds::oscLevel1 + oscillatorIndex },
          { &octaveShiftSlider, ParameterIds::octaveShift1 + oscillatorIndex },
          { &detuneSlider,      ParameterIds::detuneAmount1 + oscillatorIndex },
          { ParameterBindings::Choice { { &waveshapeButtons[0], &waveshapeButtons[1], &waveshapeButtons[2], &waveshapeButtons[3] },
                                        juce::sendNotification },
            ParameterIds::oscWaveshape1 + oscillatorIndex },
          { &onButton,          ParameterIds::oscEnabled1 + oscillatorIndex } }, start)
{
    jassert (juce::isPositiveAndBelow (oscillator, Audio::numOscillators));

    addAndMakeVisible (onButton);
    onButton.setToggleState (audio.oscEnabled[oscillator]->defaultValue, juce::dontSendNotification);
    onButton.addListener (this);

    for (int k = 0; k < numWaveshapes; ++k)
        waveshapeImages[k] = ImagesFolder::load (pictureFiles[k]);

    for (int k = 0; k < numWaveshapes; ++k)
    {
        addAndMakeVisible (waveshapeButtons[k]);
        waveshapeButtons[k].addListener (this);
        addAndMakeVisible (waveshapePictures[k]);
        waveshapePictures[k].setImage (waveshapeImages[k]);
    }

    const int defaultWaveshape = audio.oscWaveshape[oscillator]->defaultValue;
    if (juce::isPositiveAndBelow (defaultWaveshape, numWaveshapes))
        waveshapeButtons[defaultWaveshape].setToggleState (true, juce::dontSendNotification);

    // When the table starts by sending its defaults, a slider whose value moved from
    // where its range left it sends it once the message loop runs (the level, snapped
    // to 0.17); the others stay at 0 and send nothing.
    addAndMakeVisible (octaveShiftSlider);
    octaveShiftSlider.setSliderStyle (juce::Slider::IncDecButtons);
    octaveShiftSlider.addListener (this);
    bindings.setRangeAndDefault (octaveShiftSlider, 1.0);

    addAndMakeVisible (detuneSlider);
    detuneSlider.setSliderStyle (juce::Slider::Rotary);
    detuneSlider.addListener (this);
    bindings.setRangeAndDefault (detuneSlider, 1.0);
    detuneSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);

    addAndMakeVisible (levelSlider);
    levelSlider.setSliderStyle (juce::Slider::Rotary);
    levelSlider.addListener (this);
    bindings.setRangeAndDefault (levelSlider, 0.01);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // The synthesiser holds voices of the shown waveshape from the start. A panel opened
    // on a sound that plays already leaves the strip's voices and waveshape alone.
    if (start == ParameterBindings::Start::sendDefaults)
        for (int k = 0; k < numWaveshapes; ++k)
            if (waveshapeButtons[k].getToggleState())
                audio.setWaveshape (oscillator, k);

    // A waveshape shown from a preset or a plug-in's host: noise has no pitch controls.
    bindings.onShown ([this] (const ParameterBindings::Binding& row, double shownValue)
    {
        if (ParameterTable::isWaveshape (row.id))
            showPitchControls ((int) shownValue != noiseWaveshape);
    });

    presetSection.setListener (this);
}

OscillatorSection::~OscillatorSection() = default;

void OscillatorSection::paint (juce::Graphics&) {}

void OscillatorSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto u = static_cast<float> ((w - 120) / 6);

    onButton.setBounds (20, 10, static_cast<int> (u - 40.0f), h - 20);

    const float half = 0.5f * u;
    const auto x0 = static_cast<float> (onButton.getRight() + 20);

    for (int k = 0; k < numWaveshapes; ++k)
    {
        waveshapeButtons[k].setBounds (static_cast<int> (x0 + static_cast<float> (k) * half), h / 2,
                                       static_cast<int> (half), h / 2);
        waveshapePictures[k].setBounds (waveshapeButtons[k].getX(), 0, static_cast<int> (half), h / 2);
    }

    octaveShiftSlider.setBounds (waveshapeButtons[noiseWaveshape].getRight() + 20, 0, static_cast<int> (u), h);
    detuneSlider.setBounds (octaveShiftSlider.getRight() + 20, octaveShiftSlider.getY(), static_cast<int> (u), h);
    levelSlider.setBounds (detuneSlider.getRight() + 20, octaveShiftSlider.getY(), static_cast<int> (u), h);
}

void OscillatorSection::buttonClicked (juce::Button* button)
{
    for (int k = 0; k < numWaveshapes; ++k)
        if (button == &waveshapeButtons[k])
            return selectWaveshape (k, button->getToggleState());

    bindings.send (button);
}

void OscillatorSection::selectWaveshape (int waveshape, bool isOn)
{
    // The voices are replaced before the value is queued. A radio change reports the
    // button switched off first, so the sliders end up following the one that is on.
    if (isOn)
    {
        audio.setWaveshape (oscillator, waveshape);
        bindings.send (&waveshapeButtons[waveshape]);
    }

    // Noise has no pitch.
    showPitchControls (waveshape != noiseWaveshape);
}

void OscillatorSection::showPitchControls (bool pitched)
{
    octaveShiftSlider.setEnabled (pitched);
    detuneSlider.setEnabled (pitched);
}

void OscillatorSection::sliderValueChanged (juce::Slider* slider)
{
    bindings.send (slider);
}

void OscillatorSection::shouldUpdate (juce::ValueTree preset)
{
    // Sliders follow with an asynchronous notification and send again if they moved; a
    // waveshape that changes runs the click handling above; the on/off switch moves
    // silently, since the preset store has sent its value already.
    bindings.applyPreset (preset);
}

const juce::Component* OscillatorSection::controlAt (int index) const
{
    switch (index)
    {
        case 0: return &onButton;
        case 1: case 2: case 3: case 4: return &waveshapeButtons[index - 1];
        case 5: return &octaveShiftSlider;
        case 6: return &detuneSlider;
        case 7: return &levelSlider;
        default: return nullptr;
    }
}

int OscillatorSection::getComponentX (int index) const
{
    const auto* control = controlAt (index);
    return control != nullptr ? control->getX() : 0;
}

int OscillatorSection::getComponentWidth (int index) const
{
    const auto* control = controlAt (index);
    return control != nullptr ? control->getWidth() : 0;
}
