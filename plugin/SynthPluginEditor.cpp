#include "SynthPluginEditor.h"

#include "HostParameters.h"
#include "PluginFolders.h"
#include "SynthPluginProcessor.h"
#include "ui/ImagesFolder.h"
#include "ui/buttons/ArpeggiatorButton.h"

#include <cmath>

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
    panel = std::make_unique<SynthUI> (synth.getEngine(), PluginFolders::preparePresetFolder());
    addAndMakeVisible (*panel);

    // The sections were built before the panel had a parent, so with the framework's
    // default look: their controls take this editor's now (sliders make their text
    // boxes again).
    panel->sendLookAndFeelChange();
    findControls (*panel);
    panel->setBounds (getLocalBounds());

    // The panel starts from the parameters' defaults and installs the default
    // waveshapes, as the program's does; here it shows the sound the plug-in has.
    showSound();
    synth.reinstallWaveshapes();

    for (int slot = 0; slot < HostParameters::count; ++slot)
        hostEditsShown[(size_t) slot] = synth.getHostParameters().hostEditCount (slot);

    listenForGestures();
    startTimerHz (timerHz);
}

void SynthPluginEditor::listenForGestures()
{
    for (const auto& [id, control] : controls)
    {
        if (slotOf (control) < 0)
            continue;

        if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            slider->addListener (this);
            gestureSliders.add (slider);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (control))
        {
            button->addListener (this);
            gestureButtons.add (button);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        {
            patternBox = box;
        }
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
    const juce::String name = HostParameters::nameOf (slot);

    // A choice (the waveshapes, the filter type) is one radio button per value,
    // "filterType.2" and so on.
    if (auto* choice = dynamic_cast<juce::Button*> (controlFor (name + "." + juce::String ((int) value))))
    {
        choice->setToggleState (true, juce::dontSendNotification);
        return;
    }

    auto* control = controlFor (name);

    if (auto* slider = dynamic_cast<juce::Slider*> (control))
    {
        if (! slider->isMouseButtonDown())
            slider->setValue ((double) value * scaleOf (slot, *slider), juce::dontSendNotification);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
    {
        if (box->indexOfItemId ((int) value) >= 0)
            box->setSelectedId ((int) value, juce::dontSendNotification);
    }
    else if (auto* step = dynamic_cast<ArpeggiatorButton*> (control))
    {
        step->setState (value >= 0.5f);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (control))
    {
        button->setToggleState (value >= 0.5f, juce::dontSendNotification);
    }
}

double SynthPluginEditor::scaleOf (int slot, const juce::Slider& slider) const
{
    // A knob that shows another unit (percent) has a range that many times the
    // parameter's; every parameter's range ends above zero.
    const auto parameterEnd = synth.getHostParameters().parameter (slot).getNormalisableRange().end;
    return parameterEnd > 0.0f ? slider.getMaximum() / (double) parameterEnd : 1.0;
}

std::optional<float> SynthPluginEditor::valueShownBy (int slot) const
{
    const juce::String name = HostParameters::nameOf (slot);

    for (int value = 0; value < HostParameters::choicesOf (slot).size(); ++value)
        if (auto* choice = dynamic_cast<juce::Button*> (controlFor (name + "." + juce::String (value))))
            if (choice->getToggleState())
                return (float) value;

    auto* control = controlFor (name);

    if (auto* slider = dynamic_cast<juce::Slider*> (control))
        return (float) (slider->getValue() / scaleOf (slot, *slider));

    if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        return (float) box->getSelectedId();

    if (auto* step = dynamic_cast<ArpeggiatorButton*> (control))
        return step->getState() ? 1.0f : 0.0f;

    if (auto* button = dynamic_cast<juce::Button*> (control))
        return button->getToggleState() ? 1.0f : 0.0f;

    return std::nullopt;
}

void SynthPluginEditor::findControls (juce::Component& parent)
{
    // Every bound control carries its parameter's name as its component ID; the first
    // one found keeps it.
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID().isNotEmpty())
            controls.emplace (child->getComponentID(), child);

        findControls (*child);
    }
}

juce::Component* SynthPluginEditor::controlFor (const juce::String& componentId) const
{
    const auto found = controls.find (componentId);
    return found != controls.end() ? found->second : nullptr;
}

int SynthPluginEditor::slotOf (const juce::Component* control) const
{
    // A choice's buttons add their value to the name: "oscWaveshape1.3".
    const auto name = control->getComponentID().upToFirstOccurrenceOf (".", false, false);

    for (int slot = 0; slot < HostParameters::count; ++slot)
        if (name == HostParameters::nameOf (slot))
            return slot;

    return -1;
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
