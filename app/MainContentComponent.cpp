#include "MainContentComponent.h"

#include "engine/Audio.h"

#include <juce_audio_utils/juce_audio_utils.h>

MainContentComponent::MainContentComponent (Audio& a)
    : audio (a), synthUI (a)
{
    setSize (1200, 700);
    addAndMakeVisible (synthUI);
}

MainContentComponent::~MainContentComponent() = default;

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void MainContentComponent::resized()
{
    synthUI.setBounds (0, 0, getWidth(), getHeight());
}

juce::StringArray MainContentComponent::getMenuBarNames()
{
    return { "File" };
}

juce::PopupMenu MainContentComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (topLevelMenuIndex == 0)
        menu.addItem (audioPreferencesItemId, "Audio Prefrences", true, false);

    return menu;
}

void MainContentComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex == 0 && menuItemID == audioPreferencesItemId)
        showAudioSettings();
}

std::unique_ptr<juce::Component> MainContentComponent::createAudioSettingsComponent()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (audio.deviceManager,
                                                                          0, 2,     // inputs
                                                                          2, 2,     // outputs
                                                                          true,     // MIDI inputs
                                                                          true,     // MIDI output
                                                                          true,     // stereo pairs
                                                                          false);   // advanced options shown
    selector->setSize (450, 350);
    return selector;
}

void MainContentComponent::showAudioSettings()
{
    auto selector = createAudioSettingsComponent();
    juce::DialogWindow::showModalDialog ("Audio Settings", selector.get(), this,
                                         juce::Colours::lightgrey,
                                         true,    // Escape closes it
                                         false,   // not resizable
                                         false);  // no corner resizer
}
