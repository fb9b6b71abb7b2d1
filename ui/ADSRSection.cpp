#include "ADSRSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"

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
    constexpr double shortestTime = 0.01;
    constexpr double longestTime = 5.0;
    constexpr double timeStep = 0.001;
}

ADSRSection::ADSRSection (Audio& a, int index, PresetSection& presets)
    : audio (&a),
      presetSection (&presets),
      envelopeIndex (index),
      bindings (a, {
          { &attackSlider,  firstId (index) },
          { &decaySlider,   firstId (index) + 1 },
          { &sustainSlider, firstId (index) + 2, sustainScale (index) },
          { &releaseSlider, firstId (index) + 3 } })
{
    // The parameters' defaults, set with asynchronous notification: once the message
    // loop runs, each slider sends its default, all having moved from the bottom of
    // their ranges.
    const int id = firstId (envelopeIndex);
    const auto defaultOf = [this] (int parameterId) { return static_cast<double> (audio->floatParameters[parameterId]->defaultValue); };
    const double scale = sustainScale (envelopeIndex);

    setUpSlider (attackSlider, attackLabel, { shortestTime, longestTime, timeStep }, defaultOf (id), timeSkew);
    setUpSlider (decaySlider, decayLabel, { shortestTime, longestTime, timeStep }, defaultOf (id + 1), timeSkew);
    setUpSlider (sustainSlider, sustainLabel, { 0.0, scale, scale == 1.0 ? 0.01 : 1.0 }, defaultOf (id + 2) * scale, noSkew);
    setUpSlider (releaseSlider, releaseLabel, { shortestTime, longestTime, timeStep }, defaultOf (id + 3), timeSkew);

    presetSection->setListener (this);
}

ADSRSection::~ADSRSection() = default;

void ADSRSection::setUpSlider (juce::Slider& slider, juce::Label& label, const SliderRange& range,
                               double initialValue, double skew)
{
    addAndMakeVisible (slider);
    slider.addListener (this);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    slider.setRange (range.minimum, range.maximum, range.interval);
    slider.setValue (initialValue, juce::sendNotificationAsync);

    if (skew != noSkew)
        slider.setSkewFactor (skew);

    label.setFont (juce::Font (11.0f));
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
