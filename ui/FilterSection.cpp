// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/PanelStyle.h"

namespace
{
    // ENV shows the depth in percent.
    constexpr double percent = 100.0;

    static_assert (FilterSection::numFilterTypes == ParameterTable::choicesOf (ParameterIds::filterType).count,
                   "one button per filter type");
}

FilterSection::FilterSection (Audio& a, PresetSection& presets, ParameterBindings::Start start)
    : audio (a),
      presetSection (presets),
      bindings (a, {
          { &qSlider,      ParameterIds::filterQ },
          { &envSlider,    ParameterIds::filterDepth, percent },
          { ParameterBindings::Choice { { &typeButtons[0], &typeButtons[1], &typeButtons[2] },
                                        juce::dontSendNotification },
            ParameterIds::filterType },
          { &cutoffSlider, ParameterIds::filterCutoff } }, start)
{
    for (int t = 0; t < numFilterTypes; ++t)
    {
        addAndMakeVisible (typeButtons[t]);
        typeButtons[t].addListener (this);
        typeLabels[t].setFont (PanelStyle::captionFont());
        addAndMakeVisible (typeLabels[t]);
    }

    const int defaultType = audio.filterType->defaultValue;
    if (juce::isPositiveAndBelow (defaultType, numFilterTypes))
        typeButtons[defaultType].setToggleState (true, juce::dontSendNotification);

    // When the table starts by sending its defaults, the cutoff (20000) and Q (0.7)
    // send theirs once the message loop runs, having moved from the bottom of their
    // ranges; ENV stays at 0 and sends nothing.
    addAndMakeVisible (envSlider);
    envSlider.setSliderStyle (juce::Slider::Rotary);
    envSlider.addListener (this);
    bindings.setRangeAndDefault (envSlider, 1.0);
    envSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
    envLabel.setFont (PanelStyle::captionFont());
    addAndMakeVisible (envLabel);

    addAndMakeVisible (cutoffSlider);
    cutoffSlider.addListener (this);
    cutoffSlider.setSliderStyle (juce::Slider::LinearVertical);
    cutoffSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    bindings.setRangeAndDefault (cutoffSlider, 1.0);
    cutoffSlider.setSkewFactor (0.5);
    cutoffLabel.setFont (PanelStyle::captionFont());
    cutoffLabel.attachToComponent (&cutoffSlider, false);

    addAndMakeVisible (qSlider);
    qSlider.addListener (this);
    qSlider.setSliderStyle (juce::Slider::LinearVertical);
    qSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    bindings.setRangeAndDefault (qSlider, 0.0001);
    qSlider.setSkewFactor (0.3);
    qLabel.setFont (PanelStyle::captionFont());
    qLabel.attachToComponent (&qSlider, false);

    presetSection.setListener (this);
}

FilterSection::~FilterSection() = default;

void FilterSection::paint (juce::Graphics& g)
{
    g.drawVerticalLine (0, 0.0f, static_cast<float> (getHeight()));
    g.drawHorizontalLine (0, 0.0f, static_cast<float> (getWidth()));
}

void FilterSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto c = static_cast<float> (w / 3 - 60);
    const int columnWidth = static_cast<int> (c);
    const auto r = static_cast<float> (h - 100) * 0.25f;
    const int rowHeight = static_cast<int> (r);
    const int labelWidth = static_cast<int> (0.5f * c);

    for (int t = 0; t < numFilterTypes; ++t)
    {
        const int y = t == 0 ? 20 : typeButtons[t - 1].getBottom() + 20;
        typeButtons[t].setBounds (20, y, columnWidth, rowHeight);
        typeLabels[t].setBounds (typeButtons[t].getRight(), y, labelWidth, rowHeight);
    }

    envSlider.setBounds (20, typeButtons[2].getBottom() + 25, columnWidth, static_cast<int> (r - 10.0f));
    envLabel.setBounds (envSlider.getRight(), envSlider.getY(), static_cast<int> (c / 1.5), rowHeight);

    const auto sliderWidth = static_cast<int> (static_cast<float> (w - w / 3 - 60) * 0.5f);
    const int sliderHeight = h - 40;
    cutoffSlider.setBounds (typeLabels[0].getRight() + 40, 20, sliderWidth, sliderHeight);
    qSlider.setBounds (cutoffSlider.getRight() + 20, 20, sliderWidth, sliderHeight);

    repaint();
}

void FilterSection::buttonClicked (juce::Button* button)
{
    // Only the button that is now lit names the type; the one the radio group switched
    // off says nothing. Clicking the lit button again sends its type again.
    if (button->getToggleState())
        bindings.send (button);
}

void FilterSection::sliderValueChanged (juce::Slider* slider)
{
    bindings.send (slider);
}

void FilterSection::shouldUpdate (juce::ValueTree preset)
{
    // Sliders follow with an asynchronous notification and send again if they moved;
    // the type buttons only move, since the preset store has sent the type already.
    bindings.applyPreset (preset);
}
