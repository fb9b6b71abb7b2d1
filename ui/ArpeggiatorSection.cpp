// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArpeggiatorSection.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/PanelStyle.h"

static_assert (ArpeggiatorSection::numSteps == ParameterIds::numSteps, "one step button per step parameter");

ArpeggiatorSection::ArpeggiatorSection (Audio& a, PresetSection& presets, ParameterBindings::Start start)
    : audio (a),
      presetSection (presets),
      bindings (a, {
          { &gateSlider,           ParameterIds::arpeggiatorGate },
          { &patternBox,           ParameterIds::arpeggiatorPattern },
          { &bpmSlider,            ParameterIds::arpeggiatorBPM },
          { &resolutionSlider,     ParameterIds::arpeggiatorResolution },
          { &swingSlider,          ParameterIds::arpeggiatorSwing },
          { &velocityAmountSlider, ParameterIds::arpeggiatorVelocity },
          { &stepButtons[0],       ParameterIds::beatActive1 },
          { &stepButtons[1],       ParameterIds::beatActive1 + 1 },
          { &stepButtons[2],       ParameterIds::beatActive1 + 2 },
          { &stepButtons[3],       ParameterIds::beatActive1 + 3 },
          { &stepButtons[4],       ParameterIds::beatActive1 + 4 },
          { &stepButtons[5],       ParameterIds::beatActive1 + 5 },
          { &stepButtons[6],       ParameterIds::beatActive1 + 6 },
          { &stepButtons[7],       ParameterIds::beatActive1 + 7 },
          { &onButton,             ParameterIds::arpeggiatorState },
          { &latchButton,          ParameterIds::arpeggiatorLatchState },
          { &velocityButton,       ParameterIds::arpeggiatorVelocityState } }, start),
      hostTempoControls (a.hostTempo, bpmSlider),
      flashRelay ([this] (int step)
      {
          if (juce::isPositiveAndBelow (step, numSteps))
              stepButtons[step].flash();
      })
{
    // Knobs and the pattern box take their defaults; when the table starts by sending
    // them, those that moved from where their ranges left them queue their defaults
    // once the message loop runs. The switches take theirs silently.
    addSwitch (onButton, onLabel, audio.arpeggiatorState->defaultValue);
    addSwitch (latchButton, latchLabel, audio.arpeggiatorLatchState->defaultValue);

    addKnob (bpmSlider, bpmLabel, 1.0);
    hostTempoControls.addTo (*this);

    addAndMakeVisible (patternBox);
    patternBox.addListener (this);
    bindings.setItemsAndDefault (patternBox);
    addCaption (patternLabel, patternBox);

    for (auto& step : stepButtons)
    {
        addAndMakeVisible (step);
        step.addListener (this);
    }

    addKnob (resolutionSlider, resolutionLabel, 2.0);
    addKnob (gateSlider, gateLabel, 0.01);
    addKnob (swingSlider, swingLabel, 1.0);
    // The knob shows no negative swing; the engine still plays it from stored files.
    swingSlider.setRange (bindings.shownRange (&swingSlider).withStart (0.0), 1.0);
    addSwitch (velocityButton, velocityLabel, audio.arpeggiatorVelocityState->defaultValue);
    addKnob (velocityAmountSlider, amountLabel, 1.0);

    controlsEnabled (audio.arpeggiatorState->defaultValue);

    // Only ON changes what is enabled when a preset or a plug-in's host sets the
    // controls: VEL from a preset leaves the amount knob as it is.
    bindings.onShown ([this] (const ParameterBindings::Binding& row, double shownValue)
    {
        if (row.id == ParameterIds::arpeggiatorState)
            controlsEnabled (shownValue != 0.0);
    });

    audio.arpeggiator.setListener (this);
    presetSection.setListener (this);
}

ArpeggiatorSection::~ArpeggiatorSection()
{
    // First of all, so that no step flash is marked for a section that is going away;
    // the arpeggiator lets a flash call already running finish before it returns.
    audio.arpeggiator.setListener (nullptr);
}

void ArpeggiatorSection::addCaption (juce::Label& label, juce::Component& control)
{
    label.setFont (PanelStyle::captionFont());
    label.setJustificationType (juce::Justification::centred);
    label.attachToComponent (&control, false);
}

void ArpeggiatorSection::addSwitch (PushButton& button, juce::Label& label, bool initialState)
{
    addAndMakeVisible (button);
    button.addListener (this);
    button.setToggleState (initialState, juce::dontSendNotification);
    addCaption (label, button);
}

void ArpeggiatorSection::addKnob (juce::Slider& knob, juce::Label& label, double interval)
{
    addAndMakeVisible (knob);
    knob.addListener (this);
    knob.setSliderStyle (juce::Slider::Rotary);
    bindings.setRangeAndDefault (knob, interval);
    addCaption (label, knob);
}

void ArpeggiatorSection::controlsEnabled (bool enabled)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &bpmSlider, &patternBox, &resolutionSlider, &latchButton })
        control->setEnabled (enabled);

    for (auto& step : stepButtons)
        step.setEnabled (enabled);

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &swingSlider, &velocityButton, &velocityAmountSlider, &gateSlider })
        control->setEnabled (enabled);
}

//==============================================================================
void ArpeggiatorSection::paint (juce::Graphics&) {}

void ArpeggiatorSection::resized()
{
    const int w = getWidth();
    const int column = (w - 80) / 5;
    const int half = (w - 80) / 10;
    const int quarter = (w - 80) / 20;
    const int row = getHeight() / 10;
    const int step = (w - 40) / 8;

    onButton.setBounds (20, 20, half, row);
    latchButton.setBounds (20, onButton.getBottom() + 20, half, row);
    velocityButton.setBounds (onButton.getRight() + quarter, 20, half, row);
    velocityAmountSlider.setBounds (onButton.getRight(), velocityButton.getBottom() + 20, column, row);
    bpmSlider.setBounds (velocityAmountSlider.getRight() + 20, 20, 2 * column - 40, row);
    resolutionSlider.setBounds (bpmSlider.getX(), bpmSlider.getBottom() + 20, 2 * column - 40, row);
    patternBox.setBounds (bpmSlider.getRight() + 20, 20, 2 * column, row);
    gateSlider.setBounds (patternBox.getX(), patternBox.getBottom() + 20, column, row);
    swingSlider.setBounds (gateSlider.getRight(), gateSlider.getY(), column, row);

    for (int i = 0; i < numSteps; ++i)
        stepButtons[i].setBounds (20 + i * step, resolutionSlider.getBottom() + 40, step, row);

    hostTempoControls.setBounds ({ 20, stepButtons[0].getBottom() + 20, 3 * step, row });
}

//==============================================================================
void ArpeggiatorSection::buttonClicked (juce::Button* button)
{
    if (button == &onButton)
        return switchOn (onButton.getToggleState());

    if (button == &latchButton)
        return switchLatch (latchButton.getToggleState());

    if (button == &velocityButton)
    {
        bindings.send (button);
        velocityAmountSlider.setEnabled (velocityButton.getToggleState());
        return;
    }

    // A step button does not toggle by itself: the section flips its step.
    for (auto& step : stepButtons)
    {
        if (button == &step)
        {
            step.setState (! step.getState());
            bindings.send (button);
        }
    }
}

void ArpeggiatorSection::switchOn (bool on)
{
    // The stop request goes before the state, so that the block that stops the
    // arpeggiator also silences its notes. Switching on resets the arpeggiator; the
    // reset itself is carried out on the audio thread before it next plays.
    if (on)
        audio.arpeggiator.reset();
    else
        audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorStopPending, true));

    controlsEnabled (on);
    bindings.send (&onButton);
}

void ArpeggiatorSection::switchLatch (bool latch)
{
    // Latch on: the next note-on starts a new chord. Latch off: the unlatch request
    // goes before the state, so the latched notes stop and are forgotten.
    if (latch)
        audio.arpeggiator.chordArmed.store (true, std::memory_order_relaxed);
    else
        audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorUnlatchPending, true));

    bindings.send (&latchButton);
}

void ArpeggiatorSection::sliderValueChanged (juce::Slider* slider)
{
    bindings.send (slider);
}

void ArpeggiatorSection::comboBoxChanged (juce::ComboBox* box)
{
    // The new order is queued first, so the rebuild it asks for reads it.
    if (bindings.send (box))
        audio.arpeggiator.notesChanged.store (true, std::memory_order_relaxed);
}

void ArpeggiatorSection::shouldFlash (int step)
{
    flashRelay.mark (step);
}

void ArpeggiatorSection::shouldUpdate (juce::ValueTree preset)
{
    // Knobs and the pattern box follow with asynchronous notification and queue again
    // if they moved; switches and steps move silently.
    bindings.applyPreset (preset);
}
