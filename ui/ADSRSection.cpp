// SPDX-License-Identifier: GPL-3.0-or-later
#include "ADSRSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/PanelStyle.h"

namespace
{
    // The filter envelope's sustain shows percent; every other slider shows its parameter.
    double sustainScale (int envelopeIndex) { return envelopeIndex == ADSRSection::amplitudeEnvelope ? 1.0 : 100.0; }

    int firstId (int envelopeIndex)
    {
        return envelopeIndex == ADSRSection::amplitudeEnvelope ? ParameterIds::aAttack : ParameterIds::fAttack;
    }

    constexpr double noSkew = 1.0;
    constexpr double timeSkew = 0.5;
    constexpr double timeStep = 0.001;
    constexpr double levelStep = 0.01;   // 1 on the percent scale
}

ADSRSection::ADSRSection (Audio& a, int index, PresetSection& presets, ParameterBindings::Start start)
    : audio (&a),
      presetSection (&presets),
      envelopeIndex (index),
      bindings (a, {
          { &attackSlider,  firstId (index) },
          { &decaySlider,   firstId (index) + 1 },
          { &sustainSlider, firstId (index) + 2, sustainScale (index) },
          { &releaseSlider, firstId (index) + 3 } }, start)
{
    // The parameters' defaults; when the table starts by sending them, each slider
    // sends its default once the message loop runs, all having moved from the bottom
    // of their ranges.
    setUpSlider (attackSlider, attackLabel, timeStep, timeSkew);
    setUpSlider (decaySlider, decayLabel, timeStep, timeSkew);
    setUpSlider (sustainSlider, sustainLabel, levelStep * sustainScale (envelopeIndex), noSkew);
    setUpSlider (releaseSlider, releaseLabel, timeStep, timeSkew);

    presetSection->setListener (this);
}

ADSRSection::~ADSRSection() = default;

void ADSRSection::setUpSlider (juce::Slider& slider, juce::Label& label, double interval, double skew)
{
    addAndMakeVisible (slider);
    slider.addListener (this);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    bindings.setRangeAndDefault (slider, interval);

    if (skew != noSkew)
        slider.setSkewFactor (skew);

    label.setFont (PanelStyle::captionFont());
    label.setJustificationType (juce::Justification::centred);
    label.attachToComponent (&slider, false);
}

void ADSRSection::paint (juce::Graphics& g)
{
    g.drawVerticalLine (0, 0.0f, static_cast<float> (getHeight()));
}

void ADSRSection::resized()
{
    const int sliderWidth = static_cast<int> ((getWidth() - 100) * 0.25);
    const int sliderHeight = getHeight() - 40;
    int x = 20;

    for (auto* slider : { &attackSlider, &decaySlider, &sustainSlider, &releaseSlider })
    {
        slider->setBounds (x, 20, sliderWidth, sliderHeight);
        x = slider->getRight() + 20;
    }

    repaint();
}

void ADSRSection::sliderValueChanged (juce::Slider* slider)
{
    bindings.send (slider);
}

void ADSRSection::shouldUpdate (juce::ValueTree preset)
{
    // Only "FLOATS" holds envelope values; each moved slider sends its value again,
    // clamped to its range.
    bindings.applyPreset (preset);
}
