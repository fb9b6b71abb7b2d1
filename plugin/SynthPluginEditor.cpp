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
    {
        hostEditsShown[(size_t) slot] = synth.getHostParameters().hostEditCount (slot);

        if (auto* slider = dynamic_cast<juce::Slider*> (controlFor (HostParameters::nameOf (slot))))
        {
            slider->addListener (this);
            gestureSliders.add (slider);
        }
    }

    startTimerHz (timerHz);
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

void SynthPluginEditor::timerCallback()
{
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
        // A knob that shows another unit (percent) has a range that many times the
        // parameter's; every parameter's range ends above zero.
        const auto& parameter = synth.getHostParameters().parameter (slot);
        const auto parameterEnd = parameter.getNormalisableRange().end;
        const double scale = parameterEnd > 0.0f ? slider->getMaximum() / (double) parameterEnd : 1.0;

        if (! slider->isMouseButtonDown())
            slider->setValue ((double) value * scale, juce::dontSendNotification);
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
    for (int slot = 0; slot < HostParameters::count; ++slot)
        if (control->getComponentID() == HostParameters::nameOf (slot))
            return slot;

    return -1;
}

//==============================================================================
void SynthPluginEditor::sliderDragStarted (juce::Slider* slider)
{
    if (const int slot = slotOf (slider); slot >= 0)
        synth.getHostParameters().parameter (slot).beginChangeGesture();
}

void SynthPluginEditor::sliderDragEnded (juce::Slider* slider)
{
    // The last value of the drag reaches the host when the engine has it; report it
    // before the gesture closes.
    if (const int slot = slotOf (slider); slot >= 0)
    {
        synth.syncWithPanel();
        synth.getHostParameters().parameter (slot).endChangeGesture();
    }
}
