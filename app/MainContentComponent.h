// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioDeviceNotice.h"
#include "ComputerKeyboard.h"
#include "VelocityNotice.h"
#include "ui/SynthUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;
class DeviceHost;

/** The window's content: a white 1200 x 700 area holding the synth panel, and the
    model of the menu bar with its single "File" menu (audio settings, the panic and
    quitting).

    It also holds the window's keyboard focus and plays the computer keyboard into the
    engine's MIDI input; keys a focused child uses (a text box being edited) never
    reach it. Whenever the focus comes to rest inside its window where no key reaches
    it (on nothing, or on the window itself), it takes the focus back. Along the bottom
    edge, over the panel, a line explains a silent start. */
class MainContentComponent : public juce::Component,
                             public juce::MenuBarModel,
                             private juce::FocusChangeListener
{
public:
    /** The app's content, whose presets live beside the application. */
    MainContentComponent (Audio& audio, DeviceHost& devices);

    /** Content whose presets live in the given folder, for tests. */
    MainContentComponent (Audio& audio, DeviceHost& devices, const juce::File& presetFolder);

    ~MainContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    /** Stops every note the computer keyboard holds: the window was minimised. */
    void releaseComputerKeyboard();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    static constexpr int audioPreferencesItemId = 1;
    static constexpr int allNotesOffItemId = 2;
    static constexpr int quitItemId = 3;

    /** File > Quit, wherever the focus is in the window. */
    static juce::KeyPress quitKey() { return juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0); }

    /** Called by File > Quit and Ctrl+Q: the window ends the program as its close button does. */
    std::function<void()> onQuitRequest;

    /** The panic: stops every sounding note, whatever started it (File > All Notes Off,
        or Escape while no text box is being edited). */
    void stopAllNotes();

    /** How long a key must stay up before its note stops. */
    static constexpr int keyReleaseSettleMs = 30;

    /** Builds what the "Audio Settings" dialog shows: the device selector, and above it
        `problem`, why no output runs, when there is one. */
    std::unique_ptr<juce::Component> createAudioSettingsComponent (const juce::String& problem = {});

private:
    void showAudioSettings();
    void requestQuit();
    void releaseIfFocusLeft();
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool handlePanicKey (const juce::KeyPress& key);
    void showVelocityChanges();

    Audio& audio;
    DeviceHost& devices;
    SynthUI synthUI;
    ComputerKeyboard computerKeyboard;
    AudioDeviceNotice deviceNotice;
    VelocityNotice velocityNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
