#pragma once

#include "HostParameters.h"
#include "ui/SynthUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>

class SynthPluginProcessor;

/** The stand-alone program's panel as the plug-in's editor, at the program's size, with
    its presets in the user's data folder (see PluginFolders).

    The panel is built when the editor is first placed in a window: a host (or LV2's
    manifest tool at build time) that only asks the editor its size touches neither
    the preset folder nor the strips' voices. The panel sends to the engine as in the
    program; the processor tells the host. The
    editor adds what a host needs besides: a knob's drag is a gesture for the host, and
    a value the host sets, or a restored session, moves the panel's control without
    the control sending anything back. Message thread only. */
class SynthPluginEditor : public juce::AudioProcessorEditor,
                          private juce::Slider::Listener,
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

    static constexpr int width = 1200;
    static constexpr int height = 700;

private:
    struct BundleImages { BundleImages(); };   // chooses the pictures before the panel loads them

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void timerCallback() override;

    void buildPanel();
    void showValue (int slot, float value);
    void findControls (juce::Component& parent);
    juce::Component* controlFor (const juce::String& componentId) const;
    int slotOf (const juce::Component* control) const;

    SynthPluginProcessor& synth;
    BundleImages bundleImages;

    // The panel's own look, as the program makes it its default; set on this editor
    // alone, so the host and other instances keep theirs. Outlives the panel.
    juce::LookAndFeel_V3 panelLook;
    std::unique_ptr<SynthUI> panel;   // built when the editor is first put on screen
    std::map<juce::String, juce::Component*> controls;   // by component ID, found once
    std::array<unsigned int, HostParameters::count> hostEditsShown {};
    juce::Array<juce::Slider*> gestureSliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPluginEditor)
};
