// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetSection.h"

#include "WarningBox.h"

namespace
{
    constexpr int presetRadioGroup = 1;
    constexpr int modeRadioGroup = 2;

    /** The name the panel shows for a preset: its bank and position, "A1" to "B8". */
    juce::String presetName (int index)
    {
        const int bank = index / PresetSection::presetsPerBank;
        const int position = index % PresetSection::presetsPerBank;
        return juce::String::charToString ((juce::juce_wchar) ('A' + bank)) + juce::String (position + 1);
    }
}

PresetSection::PresetSection (Audio& audio)
    : PresetSection (audio, PresetStates::getAppPresetFolder())
{
}

PresetSection::PresetSection (Audio& audio, const juce::File& presetFolder)
    : presetStates (audio, presetFolder)
{
    showProblem = WarningBox::show;
    addPresetButtons();
    addModeButtons();
    addLabels();
    tellLoadProblemsOnceRunning();
}

PresetSection::~PresetSection() = default;

void PresetSection::addPresetButtons()
{
    for (int bank = 0; bank < numBanks; ++bank)
    {
        for (int position = 0; position < presetsPerBank; ++position)
        {
            auto& button = presetButtons[bank][position];
            addAndMakeVisible (button);
            button.addListener (this);
            button.setRadioGroupId (presetRadioGroup);

            if (bank == 0)
            {
                auto& number = numberLabels[position];
                number.setText (juce::String (position + 1), juce::dontSendNotification);
                number.attachToComponent (&button, false);
                number.setJustificationType (juce::Justification::centred);
            }

            if (position == 0)
            {
                auto& bankLabel = bankLabels[bank];
                bankLabel.setText (bank == 0 ? "A" : "B", juce::dontSendNotification);
                bankLabel.attachToComponent (&button, true);
            }
        }
    }
}

void PresetSection::addModeButtons()
{
    for (auto* button : { &selectButton, &writeButton, &initButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setRadioGroupId (modeRadioGroup);
    }

    selectButton.setToggleState (true, juce::dontSendNotification);
    setModes (true, false, false);
}

void PresetSection::addLabels()
{
    for (auto* label : { &selectLabel, &writeLabel, &initLabel, &presetsLabel })
        addAndMakeVisible (*label);

    presetsLabel.setJustificationType (juce::Justification::centred);
}

//==============================================================================
void PresetSection::setListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PresetSection::buttonClicked (juce::Button* button)
{
    // Radio groups report the button they switch off as well; only a lit button acts.
    if (button == nullptr || ! button->getToggleState())
        return;

    if (button == &selectButton)
        setModes (true, false, false);
    else if (button == &writeButton)
        setModes (false, true, false);
    else if (button == &initButton)
        setModes (false, false, true);
    else if (const int index = indexOf (button); index >= 0)
        presetClicked (index);
}

void PresetSection::setModes (bool select, bool write, bool init)
{
    selectMode = select;
    writeMode = write;
    initMode = init;
}

void PresetSection::presetClicked (int index)
{
    if (selectMode)
    {
        selectAndBroadcast (index);
    }
    else if (writeMode)
    {
        finishWriteOrInit (index, presetStates.overwritePreset (index));
    }
    else if (initMode)
    {
        const bool saved = presetStates.initPreset (index);
        finishWriteOrInit (index, saved);

        // The lit preset was reset in memory, saved or not: the engine and the sections
        // follow it at once, so what plays is what the lit button stands for.
        if (index == selectedPreset)
        {
            presetStates.selectPreset (index);
            broadcast (presetStates.getCurrentPreset());
        }
    }
}

void PresetSection::selectFromProgramChange (int index)
{
    if (! PresetStates::isPresetIndex (index))
        return;

    // The mode stays as it is: a program change in WRITE mode must not overwrite a preset.
    buttonFor (index).setToggleState (true, juce::dontSendNotification);
    selectAndBroadcast (index);
}

void PresetSection::selectAndBroadcast (int index)
{
    presetStates.selectPreset (index);
    selectedPreset = index;
    broadcast (presetStates.getCurrentPreset());
}

void PresetSection::broadcast (const juce::ValueTree& preset)
{
    // Every listener gets a handle to the same copy, the last registered first.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->shouldUpdate (preset);
}

void PresetSection::finishWriteOrInit (int index, bool saved)
{
    // A written or initialised preset only blinks: the lit button stays with the
    // selected preset, and nothing lights before a preset has been selected.
    buttonFor (index).setToggleState (false, juce::dontSendNotification);

    if (saved)
        buttonFor (index).flash();
    else
        tellFailedSave (index);

    if (selectedPreset >= 0)
        buttonFor (selectedPreset).setToggleState (true, juce::dontSendNotification);
}

void PresetSection::tellFailedSave (int index)
{
    auto reason = presetStates.getLastSaveError();

    if (reason.isEmpty())
        reason = "The file \"" + PresetStates::presetFileName (index) + "\" could not be written.";

    showProblem ("Preset not saved", "Preset " + presetName (index) + " was not saved.\n\n" + reason);
}

void PresetSection::tellLoadProblemsOnceRunning()
{
    if (presetStates.getLoadProblems().isEmpty())
        return;

    // Told once the message loop runs, so the window is up behind the message.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PresetSection> (this)]
    {
        if (safeThis != nullptr)
            safeThis->tellLoadProblems();
    });
}

void PresetSection::tellLoadProblems()
{
    // The title says what happened: files not read (their presets start as the default
    // preset), files read with defaults for some values, or both.
    const auto title = ! presetStates.hasDefaultedValues() ? "Presets not read"
                     : presetStates.hasUnreadFiles()       ? "Presets not read in full"
                                                           : "Presets read with defaults";

    showProblem (title, describeLoadProblems (presetStates.getLoadProblems(), presetStates.getPresetFolder()));
}

juce::String PresetSection::describeLoadProblems (const juce::StringArray& problems, const juce::File& presetFolder)
{
    // The folder is named once and each file by its own name, so each problem fits on
    // one line of the box.
    const auto folderPrefix = presetFolder.getFullPathName() + juce::String (juce::File::getSeparatorString());
    juce::StringArray lines;

    for (const auto& problem : problems)
        lines.add (problem.startsWith (folderPrefix) ? problem.substring (folderPrefix.length()) : problem);

    return "In the preset folder " + presetFolder.getFullPathName() + ":\n\n" + lines.joinIntoString ("\n");
}

LEDButton& PresetSection::buttonFor (int index)
{
    return presetButtons[index / presetsPerBank][index % presetsPerBank];
}

int PresetSection::indexOf (const juce::Button* button)
{
    for (int index = 0; index < numBanks * presetsPerBank; ++index)
        if (&buttonFor (index) == button)
            return index;

    return -1;
}

//==============================================================================
void PresetSection::paint (juce::Graphics& g)
{
    g.drawVerticalLine (0, 0.0f, (float) getHeight());
}

void PresetSection::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int rowHeight = (height - 45) / 3;
    const int buttonWidth = (width - 80) / 12;
    const int modeHeight = (height - 30) / 3;

    presetsLabel.setBounds (width / 3, 0, width / 10, rowHeight);

    const int bankATop = presetsLabel.getBottom() + 20;
    const int bankBTop = bankATop + rowHeight + 5;

    for (int position = 0; position < presetsPerBank; ++position)
    {
        const int x = 40 + position * (buttonWidth + 5);
        presetButtons[0][position].setBounds (x, bankATop, buttonWidth, rowHeight);
        presetButtons[1][position].setBounds (x, bankBTop, buttonWidth, rowHeight);
    }

    const int modeX = presetButtons[0][presetsPerBank - 1].getRight() + 10;
    selectButton.setBounds (modeX, 10, buttonWidth, modeHeight);
    writeButton.setBounds (modeX, selectButton.getBottom() + 5, buttonWidth, modeHeight);
    initButton.setBounds (modeX, writeButton.getBottom() + 5, buttonWidth, modeHeight);

    for (auto [label, button] : { std::pair { &selectLabel, &selectButton },
                                  std::pair { &writeLabel, &writeButton },
                                  std::pair { &initLabel, &initButton } })
        label->setBounds (button->getRight(), button->getY(), 3 * button->getWidth(), button->getHeight());
}
