// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostParameters.h"
#include "ui/SynthUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <optional>

class SynthPluginProcessor;

/** The stand-alone program's panel as the plug-in's editor, at the program's size, with
    its presets in the user's data folder (see PluginFolders).

    The panel is built when the editor is first placed in a window: a host (or LV2's
    manifest tool at build time) that only asks the editor its size touches neither
    the preset folder nor the strips' voices. It opens showing the plug-in's current
    sound and sends nothing until a control is moved, so opening the editor changes
    neither the sound nor the host's values. A moved control sends to the engine as in
    the program; the processor tells the host. The
    editor adds what a host needs besides: a knob's drag, a switch's or a choice's click
    and the pattern box's menu are each a gesture for the host, closed once the host
    has been told the control's value; and a value the host sets, or a restored
    session, moves the panel's control without the control sending anything back.
    The controls are found and shown through the sections' ParameterBindings.
    Message thread only. */
class SynthPluginEditor : public juce::AudioProcessorEditor,
                          private juce::Slider::Listener,
                          private juce::Button::Listener,
                          private juce::Timer
{
public:
    explicit SynthPluginEditor (SynthPluginProcessor& processor);
    ~SynthPluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Brings every control in line with the current sound. */
    void showSound();

    /** True once the panel is built: it then takes MIDI program changes itself. */
    bool showsPanel() const noexcept { return panel != nullptr; }

    /** Selects a preset on the panel as a program change does, its button lit. */
    void selectProgram (int index);

    static constexpr int width = 1200;
    static constexpr int height = 700;

private:
    struct BundleImages { BundleImages(); };   // chooses the pictures before the panel loads them

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    void buildPanel();
    void findControls();
    void listenForGestures (juce::Component& control);
    void showValue (int slot, float value);
    std::optional<float> valueShownBy (int slot) const;
    int slotOf (const juce::Component* control) const;

    // A gesture opens when a control is taken hold of and closes, once let go, when the
    // host has the value the control shows (the panel's value travels through the audio
    // thread and the processor's report first), or after maxGestureTicks timer ticks
    // (a host that runs no audio, a click that changed nothing).
    void beginGesture (int slot);
    void letGoOfGesture (int slot);
    void closeFinishedGestures();
    void watchPatternMenu();

    struct Gesture
    {
        bool letGo = false;
        int ticksSinceLetGo = 0;
    };

    static constexpr int maxGestureTicks = 15;

    SynthPluginProcessor& synth;
    BundleImages bundleImages;

    // The panel's own look, as the program makes it its default; set on this editor
    // alone, so the host and other instances keep theirs. Outlives the panel.
    juce::LookAndFeel_V3 panelLook;
    std::unique_ptr<SynthUI> panel;   // built when the editor is first put on screen
    // The section table that holds each slot's control, and the slot of each control
    // (every button of a choice), found once the panel is built.
    std::array<const ParameterBindings*, HostParameters::count> tableOf {};
    std::map<const juce::Component*, int> slotOfControl;
    std::array<unsigned int, HostParameters::count> hostEditsShown {};
    juce::Array<juce::Slider*> gestureSliders;
    juce::Array<juce::Button*> gestureButtons;
    juce::ComboBox* patternBox = nullptr;   // its menu is watched on the timer
    std::map<int, Gesture> openGestures;    // by slot

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPluginEditor)
};
