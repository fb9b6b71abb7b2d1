// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainContentComponent.h"

#include "AudioSettingsDialog.h"
#include "AudioSettingsView.h"
#include "FrameExtentsPublisher.h"
#include "devices/DeviceHost.h"
#include "engine/Audio.h"

MainContentComponent::MainContentComponent (Audio& a, DeviceHost& d)
    : MainContentComponent (a, d, PresetStates::getAppPresetFolder())
{
}

MainContentComponent::MainContentComponent (Audio& a, DeviceHost& d, const juce::File& presetFolder)
    : audio (a), devices (d), synthUI (a, presetFolder), computerKeyboard (a),
      deviceNotice (d.deviceManager, d.getDeviceStartError())
{
    setSize (1200, 700);
    addAndMakeVisible (synthUI);
    addChildComponent (deviceNotice);   // shows itself when there is something to say
    showVelocityChanges();
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

MainContentComponent::~MainContentComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    releaseComputerKeyboard();
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void MainContentComponent::resized()
{
    synthUI.setBounds (0, 0, getWidth(), getHeight());
    deviceNotice.setBounds (getLocalBounds().removeFromBottom (AudioDeviceNotice::height));
    velocityNotice.setBounds (getWidth() - VelocityNotice::width - 10, 10, VelocityNotice::width, VelocityNotice::height);
}

void MainContentComponent::showVelocityChanges()
{
    addChildComponent (velocityNotice);
    computerKeyboard.onVelocityChange = [this] (int velocity) { velocityNotice.show (velocity); };
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    if (handlePanicKey (key))
        return true;

    if (key == quitKey())
    {
        requestQuit();
        return true;
    }

    // Shortcuts with Ctrl or Alt are not notes.
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    return computerKeyboard.keyPressed (key.getKeyCode());
}

bool MainContentComponent::handlePanicKey (const juce::KeyPress& key)
{
    // A text box being edited takes Escape itself, and a dialog takes the keys while it
    // is open; so Escape that arrives here was meant for the synth.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;

    stopAllNotes();
    return true;
}

void MainContentComponent::stopAllNotes()
{
    // The computer keyboard's own keys first, so that it does not count them as held.
    computerKeyboard.releaseAll();
    audio.requestAllNotesOff();
}

bool MainContentComponent::keyStateChanged (bool)
{
    // The framework reports key releases only as a change of state, so ask which of
    // the held keys are still down. Not at once: X's key repeat sends a release and a
    // new press together, and the framework does not always see the press in time to
    // drop the release. A moment later the repeated key is down again and keeps its note.
    juce::Timer::callAfterDelay (keyReleaseSettleMs, [safeThis = juce::Component::SafePointer<MainContentComponent> (this)]
    {
        if (safeThis != nullptr)
            safeThis->computerKeyboard.releaseKeysNotDown ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); });
    });

    return false;
}

void MainContentComponent::focusLost (FocusChangeType)
{
    releaseIfFocusLeft();
}

void MainContentComponent::focusOfChildComponentChanged (FocusChangeType)
{
    releaseIfFocusLeft();
}

void MainContentComponent::releaseIfFocusLeft()
{
    // Focus on one of the panel's controls still brings key releases here; focus
    // anywhere else (another window) would swallow them, so let nothing hang.
    if (! hasKeyboardFocus (true))
        releaseComputerKeyboard();
}

void MainContentComponent::globalFocusChanged (juce::Component* focusedComponent)
{
    // Keys go to the focused component and up through its parents, so focus on
    // nothing or on the window itself leaves the computer keyboard dead. The framework
    // leaves it there when a text box closes (its editor gives the focus away as it
    // goes) and when the window takes the X focus before the content could have it.
    // Focus elsewhere (a control, a text box being edited, another window) stays put.
    const bool focusReachesNoKeys = focusedComponent == nullptr || focusedComponent->isParentOf (this);
    auto* window = getPeer();

    if (focusReachesNoKeys && window != nullptr && window->isFocused() && isShowing()
        && ! isCurrentlyBlockedByAnotherModalComponent())
        grabKeyboardFocus();
}

void MainContentComponent::releaseComputerKeyboard()
{
    computerKeyboard.releaseAll();
}

juce::StringArray MainContentComponent::getMenuBarNames()
{
    return { "File" };
}

juce::PopupMenu MainContentComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (topLevelMenuIndex == 0)
    {
        menu.addItem (audioPreferencesItemId, "Audio Prefrences", true, false);
        menu.addItem (allNotesOffItemId, "All Notes Off", true, false);
        menu.addSeparator();

        juce::PopupMenu::Item quit ("Quit");
        quit.itemID = quitItemId;
        quit.shortcutKeyDescription = quitKey().getTextDescription();
        menu.addItem (quit);
    }

    return menu;
}

void MainContentComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex != 0)
        return;

    if (menuItemID == audioPreferencesItemId)
        showAudioSettings();
    else if (menuItemID == allNotesOffItemId)
        stopAllNotes();
    else if (menuItemID == quitItemId)
        requestQuit();
}

void MainContentComponent::requestQuit()
{
    if (onQuitRequest)
        onQuitRequest();
}

std::unique_ptr<juce::Component> MainContentComponent::createAudioSettingsComponent (const juce::String& problem)
{
    return std::make_unique<AudioSettingsView> (devices.deviceManager, problem);
}

void MainContentComponent::showAudioSettings()
{
    // With nothing playing the dialog opens on a device that works, if there is one now
    // (a JACK server started after the program), so sound starts at once.
    const auto problem = devices.openAvailableOutput();
    auto view = createAudioSettingsComponent (problem);
    AudioSettingsDialog dialog (*view, *this);
    FrameExtentsPublisher frameExtents (dialog);
    dialog.runModalLoop();
}
