#pragma once

#include "ui/SynthUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The window's content: a white 1200 x 700 area holding the synth panel, and the
    model of the menu bar with its single "File" menu. */
class MainContentComponent : public juce::Component,
                             public juce::MenuBarModel
{
public:
    explicit MainContentComponent (Audio& audio);
    ~MainContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    static constexpr int audioPreferencesItemId = 1;

    /** Builds the device selector the "Audio Settings" dialog shows. */
    std::unique_ptr<juce::Component> createAudioSettingsComponent();

private:
    void showAudioSettings();

    Audio& audio;
    SynthUI synthUI;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
