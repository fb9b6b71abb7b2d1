// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterLevelSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/PanelStyle.h"

MasterLevelSection::MasterLevelSection (Audio& a, PresetSection& presets, ParameterBindings::Start start)
    : audio (&a),
      presetSection (&presets),
      bindings (a, { { &levelSlider, ParameterIds::masterLevel } }, start)
{
    // The default (1.0); when the table starts by sending it, it is sent once the
    // message loop runs. The text box stays where a plain slider has it.
    addAndMakeVisible (levelSlider);
    levelSlider.setSliderStyle (juce::Slider::Rotary);
    levelSlider.addListener (this);
    bindings.setRangeAndDefault (levelSlider, 0.01);

    levelLabel.setFont (PanelStyle::captionFont());
    levelLabel.attachToComponent (&levelSlider, false);

    presetSection->setListener (this);
}

MasterLevelSection::~MasterLevelSection() = default;

void MasterLevelSection::paint (juce::Graphics& g)
{
    g.drawVerticalLine (0, 0.0f, static_cast<float> (getHeight()));
    g.drawHorizontalLine (0, 0.0f, static_cast<float> (getWidth()));
}

void MasterLevelSection::resized()
{
    levelSlider.setBounds (20, 20, getWidth() - 40, getHeight() - 40);
    repaint();
}

void MasterLevelSection::sliderValueChanged (juce::Slider* slider)
{
    bindings.send (slider);
}

void MasterLevelSection::shouldUpdate (juce::ValueTree preset)
{
    bindings.applyPreset (preset);
}
