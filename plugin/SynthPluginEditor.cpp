// SPDX-License-Identifier: GPL-3.0-or-later
#include "SynthPluginEditor.h"

#include "HostParameters.h"
#include "PluginFolders.h"
#include "SynthPluginProcessor.h"
#include "ui/ImagesFolder.h"

namespace
{
    constexpr int timerHz = 30;
}

SynthPluginEditor::BundleImages::BundleImages()
{
    ImagesFolder::useFolder (PluginFolders::bundleResources().getChildFile ("images"));
}

SynthPluginEditor::SynthPluginEditor (SynthPluginProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      synth (processor)
{
    setLookAndFeel (&panelLook);
    setSize (width, height);
}

SynthPluginEditor::~SynthPluginEditor()
{
    stopTimer();

    for (auto* slider : gestureSliders)
        slider->removeListener (this);

    for (auto* button : gestureButtons)
        button->removeListener (this);

    // A gesture the host was told of is closed, not left open.
    for (auto& [slot, gesture] : openGestures)
        synth.getHostParameters().parameter (slot).endChangeGesture();

    // The panel goes while its look is still there; then the editor lets go of it.
    panel.reset();
    setLookAndFeel (nullptr);
}

void SynthPluginEditor::parentHierarchyChanged()
{
    if (panel == nullptr && (getParentComponent() != nullptr || isOnDesktop()))
        buildPanel();
}

void SynthPluginEditor::buildPanel()
{
    // Quiet: the sections neither send their defaults nor install the default
    // waveshapes; the sound the plug-in plays already stays as it is.
    panel = std::make_unique<SynthUI> (synth.getEngine(), PluginFolders::preparePresetFolder(),
                                       ParameterBindings::Start::quiet);
    addAndMakeVisible (*panel);

    // The sections were built before the panel had a parent, so with the framework's
    // default look: their controls take this editor's now (sliders make their text
    // boxes again).
    panel->sendLookAndFeelChange();
    findControls();
    panel->setBounds (getLocalBounds());

    // The panel starts from the parameters' defaults; here it shows the plug-in's sound.
    showSound();

    for (int slot = 0; slot < HostParameters::count; ++slot)
        hostEditsShown[(size_t) slot] = synth.getHostParameters().hostEditCount (slot);

    startTimerHz (timerHz);
}

void SynthPluginEditor::findControls()
{
    for (const auto* table : panel->getParameterBindings())
    {
        for (const auto& row : table->getRows())
        {
            const int slot = HostParameters::slotOf (row.id);

            if (slot < 0)
                continue;

            tableOf[(size_t) slot] = table;

            for (auto* control : ParameterBindings::componentsOf (row))
            {
                slotOfControl.emplace (control, slot);
                listenForGestures (*control);
            }
        }
    }
}

void SynthPluginEditor::listenForGestures (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        slider->addListener (this);
        gestureSliders.add (slider);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        button->addListener (this);
        gestureButtons.add (button);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        patternBox = box;
    }
}

void SynthPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void SynthPluginEditor::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
}

//==============================================================================
void SynthPluginEditor::showSound()
{
    if (panel == nullptr)
        return;

    for (int slot = 0; slot < HostParameters::count; ++slot)
        showValue (slot, synth.soundValue (slot));
}

void SynthPluginEditor::selectProgram (int index)
{
    if (panel != nullptr)
        panel->selectProgram (index);
}

void SynthPluginEditor::timerCallback()
{
    watchPatternMenu();
    closeFinishedGestures();

    auto& parameters = synth.getHostParameters();

    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        const auto edits = parameters.hostEditCount (slot);

        if (edits != hostEditsShown[(size_t) slot])
        {
            hostEditsShown[(size_t) slot] = edits;
            showValue (slot, parameters.exactValue (slot));
        }
    }
}

void SynthPluginEditor::showValue (int slot, float value)
{
    if (const auto* table = tableOf[(size_t) slot])
        table->show (HostParameters::idOf (slot), (double) value);
}

std::optional<float> SynthPluginEditor::valueShownBy (int slot) const
{
    if (const auto* table = tableOf[(size_t) slot])
        if (const auto shown = table->shownValue (HostParameters::idOf (slot)))
            return (float) *shown;

    return std::nullopt;
}

int SynthPluginEditor::slotOf (const juce::Component* control) const
{
    const auto found = slotOfControl.find (control);
    return found != slotOfControl.end() ? found->second : -1;
}

//==============================================================================
void SynthPluginEditor::sliderDragStarted (juce::Slider* slider)
{
    if (const int slot = slotOf (slider); slot >= 0)
        beginGesture (slot);
}

void SynthPluginEditor::sliderDragEnded (juce::Slider* slider)
{
    if (const int slot = slotOf (slider); slot >= 0)
        letGoOfGesture (slot);
}

void SynthPluginEditor::buttonClicked (juce::Button* button)
{
    // A click is whole when it arrives; the radio button a choice switches off reports
    // a click too, inside the same gesture.
    if (const int slot = slotOf (button); slot >= 0)
    {
        beginGesture (slot);
        letGoOfGesture (slot);
    }
}

void SynthPluginEditor::watchPatternMenu()
{
    // The box's menu open is the pattern taken hold of; a preset that sets the box
    // opens no menu, so it makes no gesture.
    if (patternBox == nullptr)
        return;

    if (const int slot = slotOf (patternBox); slot >= 0)
    {
        if (patternBox->isPopupActive())
            beginGesture (slot);
        else if (openGestures.count (slot) > 0)
            letGoOfGesture (slot);
    }
}

void SynthPluginEditor::beginGesture (int slot)
{
    auto [gesture, isNew] = openGestures.try_emplace (slot);

    if (isNew)
        synth.getHostParameters().parameter (slot).beginChangeGesture();

    gesture->second = {};
}

void SynthPluginEditor::letGoOfGesture (int slot)
{
    if (const auto gesture = openGestures.find (slot); gesture != openGestures.end())
        gesture->second.letGo = true;
}

void SynthPluginEditor::closeFinishedGestures()
{
    if (openGestures.empty())
        return;

    // Tells the host of what the audio thread has taken since the processor's last report.
    synth.syncWithPanel();
    auto& parameters = synth.getHostParameters();

    for (auto gesture = openGestures.begin(); gesture != openGestures.end();)
    {
        const int slot = gesture->first;
        auto& state = gesture->second;

        if (! state.letGo)
        {
            ++gesture;
            continue;
        }

        auto& parameter = parameters.parameter (slot);
        const float exact = parameters.exactValue (slot);
        const auto shown = valueShownBy (slot);
        const bool hostHasIt = shown.has_value() && HostParameters::isSameValue (slot, exact, *shown)
                            && parameter.getValue() == parameter.convertTo0to1 (exact);

        if (hostHasIt || ++state.ticksSinceLetGo > maxGestureTicks)
        {
            parameter.endChangeGesture();
            gesture = openGestures.erase (gesture);
        }
        else
        {
            ++gesture;
        }
    }
}
