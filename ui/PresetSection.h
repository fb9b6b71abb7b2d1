// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetStates.h"
#include "ui/buttons/LEDButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The preset bank: sixteen preset buttons in two banks and the SELECT, WRITE and
    INIT modes. Owns the preset store, and passes a selected preset on to every
    section registered as a listener. Message thread only. */
class PresetSection : public juce::Component,
                      public juce::Button::Listener
{
public:
    /** A panel section that brings its controls in line with a selected preset. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void shouldUpdate (juce::ValueTree preset) = 0;
    };

    /** The app's preset bank, on the preset folder beside the application. */
    explicit PresetSection (Audio& audio);

    /** A preset bank on the given folder, for tests. */
    PresetSection (Audio& audio, const juce::File& presetFolder);

    ~PresetSection() override;

    /** Registers a listener; null and already registered listeners are ignored. */
    void setListener (Listener* listener);

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Tells the user about a failed save or unreadable preset files. By default an
        asynchronous message box, so nothing waits on it; tests put their own here. */
    std::function<void (const juce::String& title, const juce::String& message)> showProblem;

    /** A MIDI program change: selects preset `index` (0..15) whatever the mode, as a
        click in SELECT mode does: its button lights, the engine and the sections receive
        it. Other numbers do nothing. */
    void selectFromProgramChange (int index);

    static constexpr int presetsPerBank = 8;
    static constexpr int numBanks = 2;

private:
    void addPresetButtons();
    void addModeButtons();
    void addLabels();
    void tellLoadProblemsOnceRunning();
    void tellLoadProblems();
    static juce::String describeLoadProblems (const juce::StringArray& problems, const juce::File& presetFolder);
    void setModes (bool select, bool write, bool init);
    void presetClicked (int index);
    void selectAndBroadcast (int index);
    void broadcast (const juce::ValueTree& preset);
    void finishWriteOrInit (int index, bool saved);
    void tellFailedSave (int index);
    LEDButton& buttonFor (int index);
    int indexOf (const juce::Button* button);

    juce::Label numberLabels[presetsPerBank];
    juce::Label bankLabels[numBanks];
    juce::Label selectLabel { {}, "SELECT" };
    juce::Label writeLabel { {}, "WRITE" };
    juce::Label initLabel { {}, "INIT" };
    juce::Label presetsLabel { {}, "PRESETS" };
    LEDButton presetButtons[numBanks][presetsPerBank]; // bank A, then bank B
    LEDButton selectButton;
    LEDButton writeButton;
    LEDButton initButton;
    bool selectMode = true;
    bool writeMode = false;
    bool initMode = false;
    int selectedPreset = -1;
    PresetStates presetStates;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSection)
};
